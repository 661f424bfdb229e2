#pragma once
// Everything one run of the program knows: the catalogue tables, the run
// variables, and what the browse screen loaded last. Owned by the run and
// passed by reference to every step.

#include <string>
#include <system_error>
#include <vector>

#include "app/update_lock.h"
#include "browser/browse_screen.h"
#include "browser/browse_state.h"
#include "catalogue/name_map.h"
#include "catalogue/worksheet_entry.h"
#include "platform/file_service.h"

namespace kaldrex {

enum class UpdateMode {
  kIncremental,  // keep the descriptions already stored
  kComplete,     // take every description afresh from the worksheets
};

// The catalogued directory is shown and stored as this many characters.
inline constexpr std::size_t kDirectoryTextLength = 40;

struct RunState {
  std::vector<WorksheetEntry> ScanTable;
  // The list file as read back for an update, until its descriptions (for a
  // complete update, only which file each line belongs to) are carried over;
  // its lines are parsed where they are.
  std::string StoredList;
  // List123.Txt as the update read it (complete update: as it stood when
  // the update began): the new list is written only over that file.
  FileIdentity ListAsRead;
  // The names file as read for an update, and its records of each entry of
  // ScanTable, until the stored lines are given to their files.
  std::string NamesFile;
  NameLookup Names;
  std::string TodayText;
  // The hidden names the scan met: where stray temporary files are looked for.
  std::vector<std::string> HiddenNames;
  Command NextCommand = Command::kNone;
  bool ListMissing = false;
  std::error_code ListError;  // why the list file could not be read, when ListMissing
  UpdateMode Mode = UpdateMode::kIncremental;
  bool UpdateModeChosen = false;
  bool QuitRequested = false;
  std::string CatalogueDir;  // the catalogued directory's text: at most 40 characters
  std::string StartDir;      // the directory to go back to at exit, whole
  std::string NamedDir;      // the catalogued directory as the user named it (or StartDir), for messages
  unsigned Threads = 1;      // worksheets read at once by an update (see platform/thread_count.h)
  LockPatience UpdateLockPatience;  // how long an update waits for another one
  BrowseState Browse;
};

}  // namespace kaldrex
