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

ProcessResult RunProgramBinary(const std::vector<std::string>& arguments, const ProcessOptions& options) {
  std::optional<ProgramCopy> copy;
  if (options.Unprivileged && ::geteuid() == 0) {
    copy.emplace();
    if (copy->Error()) throw std::system_error(copy->Error(), "copying the program for an unprivileged child");
  }
  const std::string binary = copy ? copy->Binary() : std::string(KALDREX_BINARY);
  const std::string start_folder = copy ? copy->Folder() : std::string();
  ProcessResult result;
  std::vector<int> reads;  // our ends, in the order of sinks
  std::vector<std::string*> sinks;
  int terminal = -1;
  pid_t child;
  if (options.OnTerminal) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    child = ::forkpty(&terminal, nullptr, nullptr, &size);
    if (child < 0) throw std::runtime_error("forkpty");
    if (child == 0) {
      ::setenv("TERM", "xterm", 1);
      ExecChild(arguments, options, binary, start_folder);
    }
    reads.push_back(terminal);
    sinks.push_back(&result.Out);
  } else {
    int out_pipe[2], err_pipe[2];
    if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) throw std::runtime_error("pipe");
    child = ::fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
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
    reads = {out_pipe[0], err_pipe[0]};
    sinks = {&result.Out, &result.Err};
  }

  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(options.TimeoutSeconds);
  Clock::time_point next_input = Clock::now() + std::chrono::milliseconds(300);
  bool typed_once = false;
  std::vector<pollfd> fds;
  for (const int fd : reads) fds.push_back({fd, POLLIN, 0});
  std::size_t open_ends = fds.size();
  while (open_ends > 0) {
    const Clock::time_point now = Clock::now();
    if (now >= deadline && !result.TimedOut) {
      result.TimedOut = true;
      ::kill(child, SIGKILL);
    }
    if (options.OnTerminal && now >= next_input) {
      const std::string& keys = typed_once ? options.TerminalRepeat : options.TerminalInput;
      // Keys that do not arrive show as a test that waits for them: nothing to handle here.
      [[maybe_unused]] const ssize_t typed = ::write(terminal, keys.data(), keys.size());
      typed_once = true;
      next_input = now + std::chrono::milliseconds(500);
    }
    if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        // A pty gives EIO once the child and its descendants are gone.
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_ends;
      }
    }
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  result.MaxRssKiB = usage.ru_maxrss;
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.NotRun = WIFEXITED(status) && WEXITSTATUS(status) == kExitNotSetUp;
  return result;
}

}  // namespace kaldrex::testing
