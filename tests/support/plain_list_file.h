#pragma once
// Plain forms of the list file for checking what the program writes and reads:
// its lines and entries taken apart, one entry line or size column alone, the
// list file written by itself without the names file, and the carry-over
// without a version 2 names file.

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "catalogue/carry_over.h"
#include "catalogue/list_file.h"
#include "catalogue/list_file_lines.h"
#include "catalogue/worksheet_entry.h"
#include "platform/file_service.h"

namespace kaldrex {

// The lines of list-file bytes as ForEachListLine gives them.
std::vector<std::string> SplitListLines(std::string_view bytes, std::size_t max_length = kListLineLength);

// The entries of list-file bytes: Name is NameColumn followed by ".WK1",
// Description, Date and Size (ParseSizeColumn) as the columns hold them.
// IsNew is false and RealName empty.
std::vector<WorksheetEntry> ParseListFile(std::string_view bytes);

// The 8 characters of the size column for size, as FormatListFile writes it.
std::string FormatSizeColumn(std::int64_t size);

// One 78-column entry line as FormatListFile writes it, without its line end.
std::string FormatEntryLine(const WorksheetEntry& entry);

// Replaces the list file in the current directory atomically with the list
// of entries, leaving any names file as it is.
[[nodiscard]] std::error_code WriteListFileAlone(FileService& files, const std::vector<WorksheetEntry>& entries,
                                                 std::string_view catalogue_dir, std::string_view today_text);

// How a stored line finds the scanned entry that takes its description, when
// no version 2 names file tells.
enum class CarryOverMatch {
  kByName,     // the entry of that name, whichever file it is (the names were worked out afresh)
  kKeptNames,  // the entry of that name only when it kept its name from the last update (NameKept)
};

// CarryOverDescriptions without version 2 records: kByName as without a names
// file, kKeptNames as with a version 1 file.
CarryOverCounts CarryOverDescriptions(std::string_view list_bytes, std::vector<WorksheetEntry>& scan,
                                      CarryOverMatch match);

}  // namespace kaldrex
