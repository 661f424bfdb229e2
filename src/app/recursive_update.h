#pragma once
// --update --recursive: the batch update of every directory of a tree that
// holds .WK1 worksheets, each one exactly as --update in it would be (see
// directory_update.h), none made where there are none. A directory that
// fails is told on one line with its path and why, is left as it was, and
// the walk goes on; a directory with a list but no worksheets left keeps its
// list. Small directories are updated side by side (see tree_jobs.h).

#include <cstddef>
#include <string>

#include "app/batch_mode.h"
#include "app/run_state.h"
#include "platform/date_service.h"
#include "platform/directory_tree.h"

namespace kaldrex {

// The progress line's text for a tree: directories and worksheets so far.
std::string TreeProgressText(std::size_t directories, std::size_t worksheets);

// Updates the tree whose root is tree's current directory (state.NamedDir
// as the user named it, for messages), with state.Threads threads. Exit
// status: 0 with the summary on Out ("2 directories updated, 0 failed; 12
// worksheets: 3 read, 9 kept, 1 dropped", its numbers grouped on a
// terminal); 1 when a directory failed (each one said on Err) or when no
// directory of the tree holds a worksheet (said on Err); 2 when the root
// itself cannot be read. Progress, when not null, counts directories and
// worksheets and is cleared before anything else is written. A stop
// requested through state.Cancel (Ctrl-C) ends the walk: the directories
// done stay done, those in hand are left as they were (or, once their files
// were being flushed, finished), and the status is kExitStatusBreak with
// nothing more written.
int RunRecursiveUpdate(DirectoryTree& tree, DateService& dates, RunState& state, bool complete,
                       const BatchOutput& output);

}  // namespace kaldrex
