#include "support/subprocess.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kaldrex::testing {

namespace {

namespace fs = std::filesystem;

constexpr uid_t kUnprivilegedId = 65534;
constexpr int kExitNotSetUp = 125;

void SetLimit(int resource, long bytes) {
  if (bytes < 0) return;
  const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  ::setrlimit(resource, &limit);
}

bool DropIdentity() {
  return ::setgroups(0, nullptr) == 0 && ::setresgid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) == 0 &&
         ::setresuid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) == 0;
}

// In the child, between fork and exec. The tests fork with no other thread
// running, so the allocations here are safe, as long as they come before
// the limits.
// The identity is dropped first, so the working directory is entered with
// the rights the program will have.
[[noreturn]] void ExecChild(const std::vector<std::string>& arguments, const ProcessOptions& options,
                            const std::string& binary, const std::string& start_folder) {
  if (options.Unprivileged && ::geteuid() == 0 && !DropIdentity()) ::_exit(kExitNotSetUp);
  if (!options.Directory.empty()) {
    if (::chdir(options.Directory.c_str()) != 0) ::_exit(kExitNotSetUp);
    if (options.RemoveDirectory && ::rmdir(options.Directory.c_str()) != 0) ::_exit(kExitNotSetUp);
  } else if (!start_folder.empty() && ::chdir(start_folder.c_str()) != 0) {
    ::_exit(kExitNotSetUp);
  }
  // Everything that allocates comes before the limits, which could make it
  // fail in this copy of the test process.
  for (const auto& [name, value] : options.Environment) ::setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> argv;
  std::string program = binary;
  argv.push_back(program.data());
  std::vector<std::string> copies(arguments);
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The program gets standard input, output and error alone, whatever the
  // test process holds open: a limit on open files then means the same here
  // as anywhere, and no pipe end outlives the child in a grandchild.
  (void)::close_range(3, ~0U, 0);  // nothing to do if it fails but run with more open
  SetLimit(RLIMIT_FSIZE, options.FileSizeLimit);
  SetLimit(RLIMIT_AS, options.AddressSpaceLimit);
  SetLimit(RLIMIT_NOFILE, options.OpenFilesLimit);
  // The test's own signal dispositions are not the program's.
  ::signal(SIGXFSZ, SIG_DFL);
  ::signal(SIGPIPE, SIG_DFL);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

}  // namespace

// A copy of the program that the unprivileged user can run: a clone made
// with mktemp -d lies in a folder of mode 0700, closed to that user. The
// copy's folder is fresh, of mode 0755, and goes with the object.
class ProgramCopy {
 public:
  ProgramCopy() {
    std::string pattern = "/tmp/kaldrex-program-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      Error_ = {errno, std::generic_category()};
      return;
    }
    Folder_ = pattern;
    Binary_ = Folder_ + "/kaldrex";
    constexpr fs::perms kOpenToAll = static_cast<fs::perms>(0755);
    if (fs::permissions(Folder_, kOpenToAll, Error_); Error_) return;
    if (fs::copy_file(KALDREX_BINARY, Binary_, Error_); Error_) return;
    fs::permissions(Binary_, kOpenToAll, Error_);
  }
  ProgramCopy(const ProgramCopy&) = delete;
  ProgramCopy& operator=(const ProgramCopy&) = delete;
  ~ProgramCopy() {
    std::error_code ignored;  // a folder left in /tmp is no failure of the test
    if (!Folder_.empty()) fs::remove_all(Folder_, ignored);
  }

  const std::string& Folder() const { return Folder_; }
  const std::string& Binary() const { return Binary_; }
  const std::error_code& Error() const { return Error_; }

 private:
  std::string Folder_;
  std::string Binary_;
  std::error_code Error_;
};

std::string UnprivilegedRunProblem() {
  if (::geteuid() != 0) return {};
  const ProgramCopy copy;
  if (copy.Error()) return "the program cannot be copied to /tmp for an unprivileged user: " + copy.Error().message();
  const std::string temp = fs::temp_directory_path().string();
  // What the child checks, in order, and the status it exits with when a step fails.
  constexpr int kDropped = 1, kReachedTemp = 2, kEnteredFolder = 3, kExecuted = 4;
  const pid_t child = ::fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    if (!DropIdentity()) ::_exit(kDropped);
    if (::access(temp.c_str(), X_OK) != 0) ::_exit(kReachedTemp);
    if (::chdir(copy.Folder().c_str()) != 0) ::_exit(kEnteredFolder);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execl(copy.Binary().c_str(), copy.Binary().c_str(), "--version", nullptr);
    ::_exit(kExecuted);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  const std::string user = "user " + std::to_string(kUnprivilegedId);
  if (!WIFEXITED(status)) return "the program run as " + user + " died of signal " + std::to_string(WTERMSIG(status));
  switch (WEXITSTATUS(status)) {
    case 0:
      return {};
    case kDropped:
      return "the superuser cannot switch to " + user + " here";
    case kReachedTemp:
      return user + " cannot reach the temporary directory " + temp + ", where the tests make their folders";
    case kEnteredFolder:
      return user + " cannot enter " + copy.Folder();
    case kExecuted:
      return user + " cannot execute the program copied to " + copy.Folder() + " (/tmp mounted noexec?)";
    default:
      return "the program run as " + user + " ended with status " + std::to_string(WEXITSTATUS(status));
  }
}

RunningProgram::RunningProgram(const std::vector<std::string>& arguments, const ProcessOptions& options)
    : Options_(options) {
  if (options.Unprivileged && ::geteuid() == 0) {
    Copy_ = std::make_unique<ProgramCopy>();
    if (Copy_->Error()) throw std::system_error(Copy_->Error(), "copying the program for an unprivileged child");
  }
  const std::string binary = Copy_ ? Copy_->Binary() : std::string(KALDREX_BINARY);
  const std::string start_folder = Copy_ ? Copy_->Folder() : std::string();
  if (options.OnTerminal) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = static_cast<unsigned short>(options.TerminalColumns);
    Child_ = ::forkpty(&Terminal_, nullptr, nullptr, &size);
    if (Child_ < 0) throw std::runtime_error("forkpty");
    if (Child_ == 0) {
      ::setenv("TERM", "xterm", 1);
      ExecChild(arguments, options, binary, start_folder);
    }
    Reads_.push_back(Terminal_);
    Sinks_.push_back(&Result_.Out);
  } else {
    int out_pipe[2], err_pipe[2];
    if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) throw std::runtime_error("pipe");
    Child_ = ::fork();
    if (Child_ < 0) throw std::runtime_error("fork");
    if (Child_ == 0) {
      if (options.StandardOutput.empty()) {
        ::dup2(out_pipe[1], 1);
      } else {
        const int out = ::open(options.StandardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
      }
      ::dup2(err_pipe[1], 2);
      const int null = ::open("/dev/null", O_RDONLY);
      ::dup2(null, 0);
      ::close(out_pipe[0]);
      ::close(err_pipe[0]);
      ExecChild(arguments, options, binary, start_folder);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    Reads_ = {out_pipe[0], err_pipe[0]};
    Sinks_ = {&Result_.Out, &Result_.Err};
  }
  OpenEnds_ = Reads_.size();
  const auto now = std::chrono::steady_clock::now();
  Deadline_ = now + std::chrono::seconds(options.TimeoutSeconds);
  NextInput_ = now + std::chrono::milliseconds(300);
}

RunningProgram::~RunningProgram() {
  for (const int fd : Reads_)
    if (fd >= 0) ::close(fd);
  if (!Reaped_ && Child_ > 0) {
    ::kill(Child_, SIGKILL);
    ::waitpid(Child_, nullptr, 0);
  }
}

bool RunningProgram::Collect(std::chrono::milliseconds wait) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point now = Clock::now();
  if (now >= Deadline_ && !Result_.TimedOut) {
    Result_.TimedOut = true;
    ::kill(Child_, SIGKILL);
  }
  if (Options_.OnTerminal && now >= NextInput_) {
    const std::string& keys = TypedOnce_ ? Options_.TerminalRepeat : Options_.TerminalInput;
    // Keys that do not arrive show as a test that waits for them: nothing to handle here.
    [[maybe_unused]] const ssize_t typed = ::write(Terminal_, keys.data(), keys.size());
    TypedOnce_ = true;
    NextInput_ = now + std::chrono::milliseconds(500);
  }
  std::vector<pollfd> fds;
  for (const int fd : Reads_) fds.push_back({fd, POLLIN, 0});
  if (::poll(fds.data(), fds.size(), static_cast<int>(wait.count())) <= 0) return OpenEnds_ > 0;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (fds[i].fd < 0 || fds[i].revents == 0) continue;
    char buffer[65536];
    const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
    if (n > 0) {
      Sinks_[i]->append(buffer, static_cast<std::size_t>(n));
    } else {
      // A pty gives EIO once the child and its descendants are gone.
      ::close(fds[i].fd);
      Reads_[i] = -1;
      --OpenEnds_;
    }
  }
  return OpenEnds_ > 0;
}

bool RunningProgram::WaitFor(const std::function<bool()>& happened, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (happened()) return true;
    if (std::chrono::steady_clock::now() >= deadline || !Collect(std::chrono::milliseconds(1))) return happened();
  }
}

void RunningProgram::Signal(int signal_number) const { ::kill(Child_, signal_number); }

ProcessResult RunningProgram::Finish() {
  while (Collect(std::chrono::milliseconds(100))) {
  }
  int status = 0;
  rusage usage{};
  ::wait4(Child_, &status, 0, &usage);
  Reaped_ = true;
  Result_.MaxRssKiB = usage.ru_maxrss;
  Result_.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  Result_.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  Result_.NotRun = WIFEXITED(status) && WEXITSTATUS(status) == kExitNotSetUp;
  return Result_;
}

ProcessResult RunProgramBinary(const std::vector<std::string>& arguments, const ProcessOptions& options) {
  return RunningProgram(arguments, options).Finish();
}

}  // namespace kaldrex::testing
