#pragma once
// The names file, ".List123.Names" beside the list file: which file on disk
// each catalogue name of the last update stands for. The list file holds
// catalogue names only (8.3 stems, aliases among them); without this a file
// could not keep its alias when others come and go (see short_names.h), nor
// be told from a new file that happens to get the name of one that went.
//
// Format: the line "KALDREX names 1", a line feed, then for each worksheet its
// catalogue stem and its real name, each followed by a NUL (the one byte no
// file name holds). It is written just before the list file, each replaced
// atomically, so it is never older than the list; names of a list that was
// never written count as if they had been.

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "catalogue/worksheet_entry.h"
#include "platform/file_service.h"

namespace kaldrex {

inline constexpr std::string_view kNameMapFileName = ".List123.Names";

// The file for entries whose Name is the stem (extensions stripped) and whose
// RealName is set.
std::string FormatNameMap(const std::vector<WorksheetEntry>& entries);

// For each entry of scan, the stem the names file bytes give its RealName (a
// view into bytes), or empty; when the file names a file twice, its first
// record counts. Bytes that are not a names file give none. A long file is
// looked up on up to threads threads, with the same result.
std::vector<std::string_view> PreviousStems(std::string_view bytes, const std::vector<WorksheetEntry>& scan,
                                            unsigned threads = 1);

struct NameMapRead {
  std::string Bytes;
  bool Found = false;  // false when there is none, it cannot be read, or it is no names file
};

// The names file of the current directory. One that cannot be read counts as
// none: the names are then worked out afresh.
[[nodiscard]] NameMapRead ReadNameMap(FileService& files);

}  // namespace kaldrex
