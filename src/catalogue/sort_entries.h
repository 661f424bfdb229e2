#pragma once
// The catalogue's order of entries.

#include <cstdint>
#include <vector>

#include "catalogue/worksheet_entry.h"

namespace kaldrex {

// The catalogue's order of entries: ascending order of Name, bytes compared
// as unsigned, a prefix before the longer name; entries with equal names
// keep their order. Element k is the position in entries of the entry that
// belongs at k, so the files can be written in order where the entries lie.
std::vector<std::uint32_t> SortedOrder(const std::vector<WorksheetEntry>& entries);

// The entries put in that order.
void SortEntries(std::vector<WorksheetEntry>& entries);

}  // namespace kaldrex
