#include "catalogue/directory_scan.h"

#include "catalogue/date_text.h"
#include "catalogue/name_map.h"
#include "catalogue/name_pattern.h"
#include "catalogue/short_names.h"
#include "platform/large_pages.h"

namespace kaldrex {

ScanResult ScanWorksheets(DirectoryService& directories, DateService& dates, std::string_view pattern,
                          std::string_view name_map) {
  ScanResult result;
  const CivilDate today = dates.Today();
  result.TodayText = FormatDateText(today.Month, today.Day, today.Year);

  DirectoryListing listing = directories.ListDirectory(
      ".", [pattern](std::string_view name) { return !name.starts_with('.') && MatchesNamePattern(pattern, name); });
  if (listing.Error) {
    result.Error = listing.Error;
    return result;
  }
  std::vector<DirectoryEntry>& found = listing.Entries;
  std::vector<WorksheetEntry>& table = result.Table;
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
  AssignShortNames(table, PreviousStems(name_map, table));
  return result;
}

}  // namespace kaldrex
