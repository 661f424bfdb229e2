#pragma once
// Runs the real program as a child process and collects what it wrote.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kaldrex::testing {

struct ProcessResult {
  int Status = -1;  // exit status, or 128 + signal
  int Signal = 0;   // the signal that ended it; 0 when it exited
  std::string Out;  // standard output (and error, on a terminal)
  std::string Err;
  long MaxRssKiB = 0;     // the child's peak resident memory
  bool TimedOut = false;  // it was killed for taking too long
  bool NotRun = false;    // the child could not be set up as asked (the identity could not be dropped)
};

// A timeout for a child that takes well under a second: one that runs this
// long has waited on something.
inline constexpr int kWellInTime = 20;  // seconds

struct ProcessOptions {
  std::string Directory{};       // working directory of the child; empty: ours
  bool RemoveDirectory = false;  // rmdir Directory once the child is in it: a deleted current directory
  long FileSizeLimit = -1;       // RLIMIT_FSIZE in bytes when >= 0 (writes past it fail)
  long AddressSpaceLimit = -1;   // RLIMIT_AS in bytes when >= 0 (allocations past it fail)
  long OpenFilesLimit = -1;      // RLIMIT_NOFILE when >= 0 (opens past it fail with EMFILE)
  // Run as the unprivileged user 65534 (when this test runs as the superuser;
  // otherwise the child runs as we do, which is unprivileged already).
  // As the superuser, the child runs a copy of the program in a fresh folder
  // under /tmp that it can reach (the build may lie in a folder closed to
  // it), removed after the run, and starts in Directory, or in that folder
  // when Directory is empty (ours may be closed to it too).
  bool Unprivileged = false;
  std::vector<std::pair<std::string, std::string>> Environment{};  // set in the child
  std::string StandardOutput{};  // a file the child's standard output goes to; empty: collected in Out
  // Standard input, output and error on a terminal of TerminalColumns x 25
  // (a pty); TERM is xterm. TerminalInput is typed once, then TerminalRepeat
  // every half second until the child ends.
  bool OnTerminal = false;
  int TerminalColumns = 80;
  std::string TerminalInput{};
  std::string TerminalRepeat{};
  int TimeoutSeconds = 60;  // the child is killed after this
};

// Runs the program binary with arguments; stdin is /dev/null unless on a terminal.
ProcessResult RunProgramBinary(const std::vector<std::string>& arguments, const ProcessOptions& options = {});

class ProgramCopy;

// The program binary started as RunProgramBinary starts it, for a test that
// acts while it runs: waits for something to happen, then signals it.
class RunningProgram {
 public:
  RunningProgram(const std::vector<std::string>& arguments, const ProcessOptions& options = {});
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;
  // Kills and reaps a child still running.
  ~RunningProgram();

  int Pid() const { return Child_; }
  // What it wrote so far (on a terminal, all of it is in Out).
  const std::string& Out() const { return Result_.Out; }
  const std::string& Err() const { return Result_.Err; }

  // Collects what the child writes until happened() holds (true), the child
  // has closed its output, or timeout has passed (false).
  bool WaitFor(const std::function<bool()>& happened, std::chrono::milliseconds timeout);
  void Signal(int signal_number) const;
  // Collects the rest, reaps the child and tells how it ended.
  ProcessResult Finish();

 private:
  // Reads what there is for up to wait; false once all the output is closed.
  bool Collect(std::chrono::milliseconds wait);

  std::unique_ptr<ProgramCopy> Copy_;
  ProcessOptions Options_;
  ProcessResult Result_;
  int Child_ = -1;
  int Terminal_ = -1;
  std::vector<int> Reads_;  // our ends, in the order of Sinks_
  std::vector<std::string*> Sinks_;
  std::size_t OpenEnds_ = 0;
  std::chrono::steady_clock::time_point Deadline_;
  std::chrono::steady_clock::time_point NextInput_;
  bool TypedOnce_ = false;
  bool Reaped_ = false;
};

// Why a child cannot be run with Unprivileged here, for the test to skip
// with; empty when it can. As any other user it always can (that user is
// unprivileged already); as the superuser, when the identity can be dropped
// and the user dropped to can run the program's copy and reach the temporary
// directory, where the tests make their folders.
std::string UnprivilegedRunProblem();

}  // namespace kaldrex::testing
