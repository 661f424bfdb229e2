#pragma once
// The data steps of one catalogue update, shared by the full-screen update
// cycle and the batch update, so both write the same list file.

#include <cstddef>
#include <string>
#include <system_error>

#include "app/run_state.h"
#include "catalogue/catalogue_files.h"
#include "catalogue/description_extraction.h"
#include "platform/services.h"

namespace kaldrex {

struct UpdateSummary {
  std::size_t Worksheets = 0;  // found by the scan and written
  std::size_t Read = 0;        // descriptions taken from the worksheets
  std::size_t Kept = 0;        // descriptions carried over from the stored list
  std::size_t Dropped = 0;     // stored entries whose worksheet is gone
  std::error_code WriteError;  // the names file or the list file could not be written
  CatalogueWriteStop WriteStop = CatalogueWriteStop::kNone;  // which, or that the list was changed meanwhile
};

struct ScanOutcome {
  std::size_t Found = 0;      // worksheets in the directory
  std::error_code ListError;  // incremental: there is a list file, but it could not be read
  std::error_code NamesError;  // incremental: there is a names file, but it could not be read
  std::error_code ScanError;  // the directory could not be read
};

// Makes CatalogueDir the current directory's text, reads the stored list back
// (incremental update) and the names file, and scans the directory. An
// incremental update whose list file exists but cannot be read (permissions,
// an I/O error, not a regular file) stops here with ListError, before the
// scan: it must not replace a list it could not read; one whose names file
// cannot be read, or looked up, stops with NamesError, for it would lose the
// names and descriptions that file vouches for. A complete update goes on
// without either: it reads every description afresh. A missing list is an
// empty one. A current directory that has no name any more (it was removed)
// is a ScanError.
ScanOutcome ScanForUpdate(RunState& state, Services& services);

// Carries stored descriptions over (incremental update; a complete update
// reads the stored list only now, and only notes which file each of its lines
// belongs to; StoredList and the names file are let go), reads the new
// worksheets' descriptions (on state.Threads threads, telling progress when
// not null), strips the extensions, sorts, and writes the names file and then
// the list file, unless List123.Txt is no longer state.ListAsRead. A
// worksheet that cannot be read ends the run (RuntimeError).
UpdateSummary FinishUpdate(RunState& state, Services& services, ReadProgress* progress = nullptr);

// The current directory's text as the catalogue shows it: converted from
// UTF-8 to CP437, its first 40 characters.
std::string CurrentDirectoryText(DirectoryService& directories);

// The current directory as messages name it, in its printable form: once
// removed, it has no path any more, and named (the name the user gave it)
// is all there is to say.
std::string PrintableCurrentDirectory(DirectoryService& directories, std::string_view named);

}  // namespace kaldrex
