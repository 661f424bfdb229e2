#pragma once
// Reads the description of every worksheet that is new to the catalogue
// through a WorksheetReader; a worksheet that cannot be read ends the run
// (see worksheet/worksheet_reader.h).

#include <cstddef>
#include <vector>

#include "catalogue/worksheet_entry.h"
#include "platform/file_service.h"

namespace kaldrex {

// Sets Description of every entry with IsNew set, in table order, opening each
// by RealName (by Name when RealName is empty), one at a time; other entries
// and fields are left alone and their files are not opened. Returns how many
// worksheets were read.
std::size_t ExtractDescriptions(FileService& files, std::vector<WorksheetEntry>& table);

}  // namespace kaldrex
