#pragma once
// The variables of one run of the program and what the browse screen loaded
// last. Owned by the run and passed by reference to every step; an update's
// tables travel from step to step as a value (see update_steps.h).

#include <string>
#include <system_error>

#include "app/catalogue_directory.h"
#include "app/progress_pace.h"
#include "app/update_lock.h"
#include "browser/browse_screen.h"
#include "browser/browse_state.h"
#include "platform/cancel_token.h"

namespace kaldrex {

enum class UpdateMode {
  kIncremental,  // keep the descriptions already stored
  kComplete,     // take every description afresh from the worksheets
};

struct RunState {
  Command NextCommand = Command::kNone;
  bool ListMissing = false;
  std::error_code ListError;  // why the list file could not be read, when ListMissing
  UpdateMode Mode = UpdateMode::kIncremental;
  bool UpdateModeChosen = false;
  bool QuitRequested = false;
  std::string CatalogueDir;         // the catalogued directory's text: at most 40 characters
  std::string StartDir;             // the directory to go back to at exit, whole
  std::string NamedDir;             // the catalogued directory as the user named it (or StartDir), for messages
  unsigned Threads = 1;             // worksheets read at once by an update (see platform/thread_count.h)
  LockPatience UpdateLockPatience;  // how long an update waits for another one
  // Requested by Ctrl-C while an update works: the update stops (see
  // update_steps.h) and the run ends.
  CancelToken Cancel;
  ProgressClock Clock = SteadyClock();  // what a long update's progress is timed by
  BrowseState Browse;
};

}  // namespace kaldrex
