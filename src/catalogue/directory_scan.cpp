#include "catalogue/directory_scan.h"

#include "catalogue/date_text.h"
#include "catalogue/name_pattern.h"
#include "catalogue/short_names.h"

namespace kaldrex {

void ScanWorksheets(DirectoryService& directories, DateService& dates, std::string_view pattern,
                    std::vector<WorksheetEntry>& table, std::string& today_text) {
  const CivilDate today = dates.Today();
  today_text = FormatDateText(today.month, today.day, today.year);
  table.clear();

  std::error_code error;
  std::vector<DirectoryEntry> found = directories.ListDirectory(
      ".", [pattern](std::string_view name) { return !name.starts_with('.') && MatchesNamePattern(pattern, name); },
      error);
  if (error) return;
  std::erase_if(found, [](const DirectoryEntry& entry) { return !entry.regular_file; });

  std::vector<std::string> real_names;
  real_names.reserve(found.size());
  for (const DirectoryEntry& entry : found) real_names.push_back(entry.name);
  std::vector<std::string> names = AssignShortNames(real_names);

  table.reserve(found.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    WorksheetEntry& entry = table.emplace_back();
    entry.Name = std::move(names[i]);
    entry.Date = FormatDateText(found[i].modified.month, found[i].modified.day, found[i].modified.year);
    entry.Size = found[i].size;
    entry.IsNew = true;
    entry.RealName = std::move(found[i].name);
  }
}

}  // namespace kaldrex
