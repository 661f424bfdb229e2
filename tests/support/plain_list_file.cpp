/*
 * Takes list-file bytes apart through the catalogue's own line walkers, and gets a single column
 * or line by formatting more than is wanted and cutting the rest away, so the column layout is not
 * repeated here.
 */
#include "support/plain_list_file.h"

#include "catalogue/name_map.h"

namespace kaldrex {

std::vector<std::string> SplitListLines(std::string_view bytes, std::size_t max_length) {
  std::vector<std::string> lines;
  // Copies each view into a string of its own, so the result outlives bytes.
  ForEachListLine(bytes, max_length, [&lines](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::vector<WorksheetEntry> ParseListFile(std::string_view bytes) {
  std::vector<WorksheetEntry> entries;
  ForEachEntryLine(bytes, [&](std::string_view line) {
    WorksheetEntry& entry = entries.emplace_back();
    entry.Name.append(NameColumn(line)).append(kStoredExtension);
    entry.Description = DescriptionColumns(line);
    entry.Date = DateAndSizeColumns(line).substr(0, kDateLength);
    entry.Size = ParseSizeColumn(line);
  });
  return entries;
}

std::string FormatSizeColumn(std::int64_t size) {
  WorksheetEntry entry;
  entry.Size = size;
  std::string columns(kDateAndSizeLength, ' ');
  PutDateAndSizeColumns(columns.data(), entry);
  return columns.substr(kDateLength);  // what follows the date's columns
}

std::string FormatEntryLine(const WorksheetEntry& entry) {
  // A list of one entry still ends in the directory and date lines; the cut drops them along with
  // the entry's line end.
  return FormatListFile({entry}, "", "").substr(0, kEntryLineLength);
}

std::error_code WriteListFileAlone(FileService& files, const std::vector<WorksheetEntry>& entries,
                                   std::string_view catalogue_dir, std::string_view today_text) {
  return ReplaceFile(files, std::string(kListFileName), FormatListFile(entries, catalogue_dir, today_text));
}

CarryOverCounts CarryOverDescriptions(std::string_view list_bytes, std::vector<WorksheetEntry>& scan,
                                      CarryOverMatch match) {
  NameLookup names;
  names.Kind = match == CarryOverMatch::kByName ? NameMapKind::kNone : NameMapKind::kVersion1;
  names.Whole = true;
  // The empty third argument stands for no version 2 records; having four arguments selects the
  // catalogue's overload, so this does not call itself.
  return CarryOverDescriptions(list_bytes, scan, {}, names);
}

}  // namespace kaldrex
