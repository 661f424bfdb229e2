#pragma once
// The directory scan: the worksheets of the current directory, and today's
// date text.

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/worksheet_entry.h"
#include "platform/date_service.h"
#include "platform/directory_service.h"

namespace kaldrex {

inline constexpr std::string_view kWorksheetPattern = "*.Wk1";

// Sets today_text from the date service first, then replaces table by the
// regular files of the current directory (a symbolic link counts as its
// target) whose names match pattern (see name_pattern.h); names beginning with
// a dot are hidden and left out. Each entry gets its catalogue Name (see
// short_names.h), RealName, Date, Size and IsNew = true; the order is the
// listing's. A directory that cannot be read gives an empty table.
void ScanWorksheets(DirectoryService& directories, DateService& dates, std::string_view pattern,
                    std::vector<WorksheetEntry>& table, std::string& today_text);

}  // namespace kaldrex
