#pragma once
// The data steps of one catalogue update, shared by the full-screen update
// cycle and the batch update, so both write the same list file.

#include <cstddef>
#include <string>
#include <system_error>

#include "app/run_state.h"
#include "platform/services.h"

namespace kaldrex {

struct UpdateSummary {
  std::size_t Worksheets = 0;  // found by the scan and written
  std::size_t Read = 0;        // descriptions taken from the worksheets
  std::size_t Kept = 0;        // descriptions carried over from the stored list
  std::size_t Dropped = 0;     // stored entries whose worksheet is gone
  std::error_code WriteError;  // the list file could not be written
};

struct ScanOutcome {
  std::size_t Found = 0;       // worksheets in the directory
  std::error_code ScanError;   // the directory could not be read
};

// Reads the stored list back (incremental update), makes CatalogueDir the
// current directory's text, and scans it.
ScanOutcome ScanForUpdate(RunState& state, Services& services);

// Carries stored descriptions over (incremental update; StoredTable's
// descriptions move into ScanTable and StoredTable is emptied), reads the new
// worksheets' descriptions, strips the extensions, sorts, and writes the list
// file. A worksheet that cannot be read ends the run (RuntimeError).
UpdateSummary FinishUpdate(RunState& state, Services& services);

// The current directory's text as the catalogue shows it: its first 40 characters.
std::string CurrentDirectoryText(DirectoryService& directories);

}  // namespace kaldrex
