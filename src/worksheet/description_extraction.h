#pragma once
// Reads the description of every worksheet that is new to the catalogue: the
// text of the first label stored in the file (see worksheet_walk.h), or a
// single blank when it has none.
//
// Failures end the run through RaiseRuntimeError, with a detail line
// "Worksheet: <name on disk>" (unprintable bytes escaped):
//  - the file cannot be opened: the DOS code of the cause (dos_error_codes.h),
//    at kSiteWorksheetOpen;
//  - the bytes run out before the walk is done, or a read fails:
//    kErrorReadPastEnd (100), at kSiteWorksheetRead. A failed read is reported
//    like a short file: either way the worksheet cannot be walked to its end.

#include <cstddef>
#include <string>
#include <vector>

#include "catalogue/worksheet_entry.h"
#include "platform/file_service.h"

namespace kaldrex {

// Sets Description of every entry with IsNew set, in table order, opening each
// by RealName (by Name when RealName is empty), one at a time; other entries
// and fields are left alone and their files are not opened. Returns how many
// worksheets were read.
std::size_t ExtractDescriptions(FileService& files, std::vector<WorksheetEntry>& table);

// The detail line of a failure report for the worksheet opened as name.
std::string WorksheetFailureDetail(const std::string& name);

}  // namespace kaldrex
