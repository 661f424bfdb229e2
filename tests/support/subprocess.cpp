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

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace kaldrex::testing {

namespace {

constexpr uid_t kUnprivilegedId = 65534;
constexpr int kExitNotSetUp = 125;

void SetLimit(int resource, long bytes) {
  if (bytes < 0) return;
  const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  ::setrlimit(resource, &limit);
}

// In the child, between fork and exec: only calls that are safe there.
[[noreturn]] void ExecChild(const std::vector<std::string>& arguments, const ProcessOptions& options) {
  if (!options.Directory.empty()) {
    if (::chdir(options.Directory.c_str()) != 0) ::_exit(kExitNotSetUp);
    if (options.RemoveDirectory && ::rmdir(options.Directory.c_str()) != 0) ::_exit(kExitNotSetUp);
  }
  SetLimit(RLIMIT_FSIZE, options.FileSizeLimit);
  SetLimit(RLIMIT_AS, options.AddressSpaceLimit);
  SetLimit(RLIMIT_NOFILE, options.OpenFilesLimit);
  for (const auto& [name, value] : options.Environment) ::setenv(name.c_str(), value.c_str(), 1);
  if (options.Unprivileged && ::geteuid() == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0 ||
        ::setresuid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0)
      ::_exit(kExitNotSetUp);
  }
  // The test's own signal dispositions are not the program's.
  ::signal(SIGXFSZ, SIG_DFL);
  ::signal(SIGPIPE, SIG_DFL);
  std::vector<char*> argv;
  std::string binary = KALDREX_BINARY;
  argv.push_back(binary.data());
  std::vector<std::string> copies(arguments);
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  ::execv(binary.c_str(), argv.data());
  ::_exit(127);
}

}  // namespace

bool CanRunUnprivileged() {
  if (::geteuid() != 0) return true;
  const pid_t child = ::fork();
  if (child == 0) {
    const bool dropped = ::setgroups(0, nullptr) == 0 && ::setresgid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) == 0 &&
                         ::setresuid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) == 0;
    ::_exit(dropped ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ProcessResult RunProgramBinary(const std::vector<std::string>& arguments, const ProcessOptions& options) {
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
      ExecChild(arguments, options);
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
      ExecChild(arguments, options);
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
