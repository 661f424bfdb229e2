#pragma once
// The data steps of one catalogue update, shared by the full-screen update
// cycle and the batch update, so both write the same list file.

#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

#include "app/catalogue_directory.h"
#include "app/run_state.h"
#include "catalogue/catalogue_files.h"
#include "catalogue/description_extraction.h"
#include "catalogue/name_map.h"
#include "catalogue/worksheet_entry.h"
#include "platform/file_service.h"
#include "platform/services.h"

namespace kaldrex {

struct UpdateSummary {
  std::size_t Worksheets = 0;                                // found by the scan and written
  std::size_t Read = 0;                                      // descriptions taken from the worksheets
  std::size_t Kept = 0;                                      // descriptions carried over from the stored list
  std::size_t Dropped = 0;                                   // stored entries whose worksheet is gone
  std::error_code WriteError;                                // the names file or the list file could not be written
  CatalogueWriteStop WriteStop = CatalogueWriteStop::kNone;  // which, or that the list was changed meanwhile
};

struct ScanOutcome {
  std::size_t Found = 0;       // worksheets in the directory
  std::error_code ListError;   // incremental: there is a list file, but it could not be read
  std::error_code NamesError;  // incremental: there is a names file, but it could not be read
  std::error_code ScanError;   // the directory could not be read
};

// What the scan of an update found and read, handed to FinishUpdate, which
// consumes it. The stored list and the names file are held only until their
// descriptions and names are carried over.
struct PendingUpdate {
  ScanOutcome Outcome;
  UpdateMode Mode = UpdateMode::kIncremental;
  unsigned Threads = 1;      // worksheets read at once
  std::string CatalogueDir;  // the directory's text, as the list stores it
  std::vector<WorksheetEntry> ScanTable;
  std::size_t ReadEarly = 0;  // descriptions of ScanTable read while the directory was listed
  // The list file as read back (a complete update reads it only when it
  // finishes, for which file each line belongs to); its lines are parsed
  // where they are.
  std::string StoredList;
  // List123.Txt as the update read it (complete update: as it stood when the
  // update began): the new list is written only over that file.
  FileIdentity ListAsRead;
  // The names file as read, and its records of each entry of ScanTable.
  std::string NamesFile;
  NameLookup Names;
  std::string TodayText;
  // The hidden names the scan met: where stray temporary files are looked for.
  std::vector<std::string> HiddenNames;
};

// Reads the stored list back (incremental update) and the names file, and
// scans the current directory, where (looked up by the caller for this
// update), for an update of state.Mode on state.Threads threads. An
// incremental update whose list file exists but cannot be read (permissions,
// an I/O error, not a regular file) stops here with ListError, before the
// scan: it must not replace a list it could not read; one whose names file
// cannot be read, or looked up, stops with NamesError, for it would lose the
// names and descriptions that file vouches for. A complete update goes on
// without either: it reads every description afresh. A missing list is an
// empty one. A directory that has no name any more (it was removed) is a
// ScanError. Throws Cancelled once cancel (state.Cancel, or a token of the
// whole run's for one of many directories) is requested.
PendingUpdate ScanForUpdate(const RunState& state, Services& services, const CatalogueDirectory& where,
                            const CancelToken* cancel);

// Carries stored descriptions over (incremental update; a complete update
// reads the stored list only now, and only notes which file each of its lines
// belongs to; the stored list and the names file are let go), reads the new
// worksheets' descriptions (telling progress when not null), strips the
// extensions, sorts, and writes the names file and then the list file, unless
// List123.Txt is no longer pending.ListAsRead. A worksheet that cannot be
// read ends the run (RuntimeError). Once cancel (when not null) is
// requested, it throws Cancelled at its next look, up to the flush of the
// two files, and nothing is written (see WriteListFile); from there on it
// goes to its end.
UpdateSummary FinishUpdate(PendingUpdate pending, Services& services, ReadProgress* progress = nullptr,
                           const CancelToken* cancel = nullptr);

}  // namespace kaldrex
