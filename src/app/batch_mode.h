#pragma once
// The program without a screen, for scripts: one update of the catalogue, or
// its printed report on standard output.

#include <iosfwd>

#include "app/run_state.h"
#include "platform/services.h"

namespace kaldrex {

// Exit statuses of the batch modes and the command line.
inline constexpr int kExitTrouble = 1;  // the asked-for work could not be done
inline constexpr int kExitUsage = 2;    // a bad command line, or a directory that cannot be read

// One update of the current directory's catalogue, the same steps and the
// same list file as the full-screen update. Exit status: 0 with a summary on
// out; 1 with the reason on err when there are no worksheets (the list file is
// left alone) or the list file cannot be written; 2 when the directory cannot
// be read. A worksheet that cannot be read ends the run with RuntimeError.
int RunBatchUpdate(Services& services, RunState& state, bool complete, std::ostream& out, std::ostream& err);

// The printed report of the current directory's list file on out, byte for
// byte what the printer gets. Exit status 0, or 1 when there is no list file.
int RunBatchReport(FileService& files, DirectoryService& directories, std::ostream& out, std::ostream& err);

}  // namespace kaldrex
