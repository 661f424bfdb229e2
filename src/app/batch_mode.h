#pragma once
// The program without a screen, for scripts: one update of the catalogue, or
// its printed report on standard output.

#include <iosfwd>
#include <string>
#include <string_view>
#include <system_error>

#include "app/progress_line.h"
#include "app/run_state.h"
#include "app/update_steps.h"
#include "platform/directory_tree.h"
#include "platform/services.h"

namespace kaldrex {

// Where a batch update writes.
struct BatchOutput {
  std::ostream& Out;           // the summary
  std::ostream& Err;           // the messages, each one line
  bool OutIsTerminal = false;  // a person reads Out: its numbers grouped, as 300,000
  // Shows how the reading goes on Err's terminal, and is cleared before
  // anything else is written; none when null.
  ProgressLine* Progress = nullptr;
};

// The summary of an update, "12 worksheets: 3 read, 9 kept, 1 dropped", its
// numbers grouped (300,000) for a person to read, plain for scripts.
std::string SummaryLine(const UpdateSummary& summary, bool grouped);

// One update of the current directory's catalogue, the same steps and the
// same list file as the full-screen update, under the directory's update
// lock. Exit status: 0 with a summary on Out; 1 with the reason on Err when
// there are no worksheets (the list file is left alone), when an incremental
// update finds a list file it cannot read (left alone too), when another
// update held the lock for 10 seconds, when the list file was changed while
// the update ran (both files left alone), or when the names file or the list
// file cannot be written; 2 when the directory cannot be read. "waiting for
// another update" goes to Err after a second's wait; a file system without
// locks is said on Err once, and the update goes on. A worksheet that cannot
// be read ends the run with RuntimeError. A stop requested through
// state.Cancel (Ctrl-C) before the files are flushed leaves both as they
// were; once they are being flushed, the update goes to its end. Either way
// the status is kExitStatusBreak and nothing more is written.
int RunBatchUpdate(Services& services, RunState& state, bool complete, const BatchOutput& output);

// What the report is written as.
enum class ReportForm {
  kPrinterBytes,  // byte for byte what the printer gets: for a file or a pipe
  kScreenUtf8,    // for a terminal: CP437 as UTF-8 glyphs, line feeds, no control bytes
  kScreenAscii,   // the same in ASCII stand-ins, for a terminal whose locale is not UTF-8
};

// The printed report of the current directory's list file written to out_fd
// a sheet at a time, so it is never held whole. A terminal is spared each
// sheet's padding of blank lines: a rule parts one sheet from the next. Exit status 0, or 1 when there
// is no list file, it cannot be read, or the report cannot be written.
// named_dir is the directory as the user named it, for messages once it has
// been removed.
int RunBatchReport(FileService& files, DirectoryService& directories, std::string_view named_dir, ReportForm form,
                   int out_fd, std::ostream& err);

// The printed report of every directory of the tree whose root is tree's
// current directory that has a list file, in the walk's order (see
// tree_walk.h), each as RunBatchReport writes it. Exit status 0; 1 when no
// directory has a list file, or a list file or a subdirectory cannot be read
// (said on err; the others are still written), or the report cannot be
// written; 2 when the root cannot be read. named_dir names the root in
// messages.
int RunRecursiveReport(DirectoryTree& tree, const std::string& named_dir, ReportForm form, int out_fd,
                       std::ostream& err);

// Says on err that standard output could not be written; returns exit status 1.
int ReportOutputFailure(const std::error_code& error, std::ostream& err);

}  // namespace kaldrex
