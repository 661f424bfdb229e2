#pragma once
// The data steps of one catalogue update, shared by the full-screen update
// cycle and the batch update, so both write the same list file.

#include <cstddef>
#include <system_error>

#include "catalogue/run_state.h"
#include "platform/services.h"

namespace kaldrex {

struct UpdateSummary {
  std::size_t worksheets = 0;  // found by the scan and written
  std::size_t read = 0;        // descriptions taken from the worksheets
  std::size_t kept = 0;        // descriptions carried over from the stored list
  std::size_t dropped = 0;     // stored entries whose worksheet is gone
  std::error_code write_error;  // the list file could not be written
};

// Reads the stored list back (incremental update), makes CatalogueDir the
// current directory's text, and scans it. Returns the number of worksheets found.
std::size_t ScanForUpdate(RunState& state, Services& services);

// Carries stored descriptions over (incremental update; StoredTable's
// descriptions move into ScanTable and StoredTable is emptied), reads the new
// worksheets' descriptions, strips the extensions, sorts, and writes the list
// file. A worksheet that cannot be read ends the run (RuntimeError).
UpdateSummary FinishUpdate(RunState& state, Services& services);

}  // namespace kaldrex
