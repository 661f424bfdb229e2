#pragma once
// Entry names cut to their stems, as the list file holds them.

#include <vector>

#include "catalogue/worksheet_entry.h"

namespace kaldrex {

// Removes from every Name its first dot and up to three characters after it.
void StripExtensions(std::vector<WorksheetEntry>& entries);

}  // namespace kaldrex
