#include "catalogue/directory_scan.h"

#include "catalogue/date_text.h"
#include "catalogue/name_pattern.h"
#include "catalogue/short_names.h"
#include "platform/large_pages.h"

namespace kaldrex {

void ScanWorksheets(DirectoryService& directories, DateService& dates, std::string_view pattern,
                    std::vector<WorksheetEntry>& table, std::string& today_text) {
  const CivilDate today = dates.Today();
  today_text = FormatDateText(today.Month, today.Day, today.Year);
  table.clear();

  std::error_code error;
  std::vector<DirectoryEntry> found = directories.ListDirectory(
      ".", [pattern](std::string_view name) { return !name.starts_with('.') && MatchesNamePattern(pattern, name); },
      error);
  if (error) return;
  std::erase_if(found, [](const DirectoryEntry& entry) { return !entry.RegularFile; });

  // The names go straight into the entries, and their catalogue names are
  // worked out there.
  table.reserve(found.size());
  PreferLargePages(table.data(), table.capacity() * sizeof(WorksheetEntry));
  for (DirectoryEntry& listed : found) {
    table.push_back({.Name = {},
                     .Date = FormatDateText(listed.Modified.Month, listed.Modified.Day, listed.Modified.Year),
                     .Size = listed.Size,
                     .Description = {},
                     .IsNew = true,
                     .RealName = std::move(listed.Name)});
  }
  AssignShortNames(table);
}

}  // namespace kaldrex
