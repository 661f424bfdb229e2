#pragma once
// The in-memory steps of an update between the scan and the list file.

#include <cstddef>
#include <vector>

#include "catalogue/worksheet_entry.h"

namespace kaldrex {

// Every scanned entry whose Name equals a stored entry's Name takes that
// entry's Description, as stored, and IsNew = false; when several stored
// entries have the name, the last of them counts. Names are compared exactly.
// Returns how many distinct stored names no scanned entry has (the entries
// the update drops).
std::size_t CarryOverDescriptions(const std::vector<WorksheetEntry>& stored, std::vector<WorksheetEntry>& scan);

// The same, moving the descriptions out of stored instead of copying them;
// stored's descriptions are left unspecified.
std::size_t CarryOverDescriptions(std::vector<WorksheetEntry>&& stored, std::vector<WorksheetEntry>& scan);

// Removes from every Name its first dot and up to three characters after it.
void StripExtensions(std::vector<WorksheetEntry>& entries);

// Ascending order of Name, bytes compared as unsigned, a prefix before the
// longer name; entries with equal names keep their order.
void SortEntries(std::vector<WorksheetEntry>& entries);

}  // namespace kaldrex
