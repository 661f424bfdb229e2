#pragma once
// One batch update of one directory: the unit that --update runs in its
// directory and --update --recursive runs in each directory of a tree, with
// the same steps and the same files as the full-screen update, under the
// directory's update lock. It says nothing itself: what happened is its
// result, and the two moments worth telling while it runs (a wait for the
// lock, a file system without locks) are told through its hooks.

#include <functional>
#include <string>
#include <system_error>

#include "app/run_state.h"
#include "app/update_steps.h"
#include "catalogue/description_extraction.h"
#include "platform/cancel_token.h"
#include "platform/services.h"

namespace kaldrex {

enum class DirectoryUpdateEnd {
  kUpdated,              // both files written: Summary
  kNoWorksheets,         // nothing to catalogue: the list file is left alone
  kBusy,                 // another update held the lock all the while: nothing written
  kListUnreadable,       // incremental: a list file that cannot be read (Error), left alone
  kNamesUnreadable,      // incremental: a names file that cannot be read (Error), both left alone
  kDirectoryUnreadable,  // the directory cannot be listed, or is gone (Error)
  kNotWritten,           // Summary.WriteStop and Summary.WriteError say what was not written
};

struct DirectoryUpdate {
  DirectoryUpdateEnd End = DirectoryUpdateEnd::kUpdated;
  std::error_code Error;
  UpdateSummary Summary;
  // The directory as its messages name it (see catalogue_directory.h).
  std::string Printable;
};

struct DirectoryUpdateHooks {
  // Another update holds the lock, and has for a second.
  std::function<void(const std::string& printable)> Waiting;
  // No lock can be had here, for a reason worth a word (UpdateLock::Warn); the update goes on.
  std::function<void(const std::string& printable, const std::error_code& why)> Unlocked;
  // Called once the worksheets are about to be read, and told how the reading goes; may be null.
  ReadProgress* Progress = nullptr;
  // Called once the reading is over, whatever ended it.
  std::function<void()> ReadingOver;
};

// Updates the directory of services, an update of state.Mode on
// state.Threads threads; state.NamedDir names it for messages when it has
// no name any more. A worksheet that cannot be read ends the update with
// RuntimeError, nothing written. Once cancel (when not null) is requested
// before the files are being flushed, it throws Cancelled and nothing is
// written; from the flush on, the update goes to its end.
DirectoryUpdate UpdateDirectory(Services& services, RunState& state, const DirectoryUpdateHooks& hooks,
                                const CancelToken* cancel);

}  // namespace kaldrex
