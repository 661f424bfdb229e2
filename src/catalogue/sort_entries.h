#pragma once
// The catalogue's order of entries.

#include <vector>

#include "catalogue/worksheet_entry.h"

namespace kaldrex {

// Ascending order of Name, bytes compared as unsigned, a prefix before the
// longer name; entries with equal names keep their order.
void SortEntries(std::vector<WorksheetEntry>& entries);

}  // namespace kaldrex
