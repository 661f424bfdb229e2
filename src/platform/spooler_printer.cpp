#include "platform/spooler_printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>

#include "platform/signal_set.h"
#include "platform/write_all.h"

extern char** environ;

namespace kaldrex {

namespace {

PrintResult SystemFailure(const std::string& what, int error) {
  const std::error_code code(error, std::generic_category());
  return {code, what + ": " + code.message()};
}

struct FileCloser {
  // The file is only read back here: closing it loses nothing.
  void operator()(std::FILE* file) const { (void)std::fclose(file); }
};
using TemporaryFile = std::unique_ptr<std::FILE, FileCloser>;

// A posix_spawn settings object, set up when made and freed when it goes.
template <typename Settings, int (*Init)(Settings*), int (*Destroy)(Settings*)>
class SpawnSettings {
 public:
  SpawnSettings() : InitError_(Init(&Settings_)) {}
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;
  ~SpawnSettings() {
    if (InitError_ == 0) (void)Destroy(&Settings_);  // fails only for an object never set up
  }
  // Not 0 when it could not be set up (no memory): it may not be used then.
  int InitError() const { return InitError_; }
  Settings* get() { return &Settings_; }

 private:
  Settings Settings_;
  int InitError_;
};
using SpawnActions =
    SpawnSettings<posix_spawn_file_actions_t, ::posix_spawn_file_actions_init, ::posix_spawn_file_actions_destroy>;
using SpawnAttributes = SpawnSettings<posix_spawnattr_t, ::posix_spawnattr_init, ::posix_spawnattr_destroy>;

// Keeps the first failure of a series of setup calls that return an error number.
class FirstFailure {
 public:
  void operator()(int error) {
    if (Error_ == 0) Error_ = error;
  }
  int Error() const { return Error_; }

 private:
  int Error_ = 0;
};

// The spooler's standard input is job_fd, its output /dev/null, its error
// output errors (or /dev/null), and it starts with the usual signal handling,
// whatever this program changed. 0, or the first setup call's error.
int SetUpChild(SpawnActions& actions, SpawnAttributes& attributes, int job_fd, std::FILE* errors) {
  FirstFailure setup;
  setup(actions.InitError());
  setup(attributes.InitError());
  if (setup.Error() != 0) return setup.Error();
  setup(::posix_spawn_file_actions_adddup2(actions.get(), job_fd, STDIN_FILENO));
  setup(::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0));
  if (errors != nullptr) {
    setup(::posix_spawn_file_actions_adddup2(actions.get(), fileno(errors), STDERR_FILENO));
  } else {
    setup(::posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0));
  }
  const sigset_t none = SignalSet({});
  const sigset_t defaults = SignalSet({SIGPIPE, SIGXFSZ});
  setup(::posix_spawnattr_setsigmask(attributes.get(), &none));
  setup(::posix_spawnattr_setsigdefault(attributes.get(), &defaults));
  setup(::posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
  return setup.Error();
}

// A pipe keeps no written data back for its close to report: how the job went
// is told by the write and the spooler's exit status.
void CloseJobPipe(int fd) { (void)::close(fd); }

// The first line the spooler wrote to its error output, control bytes blanked.
std::string FirstErrorLine(std::FILE* errors) {
  if (errors == nullptr) return {};
  char buffer[160];
  const ssize_t n = ::pread(fileno(errors), buffer, sizeof buffer, 0);
  if (n <= 0) return {};
  std::string line(buffer, static_cast<std::size_t>(n));
  line = line.substr(0, line.find('\n'));
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  const std::size_t last = line.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : line.substr(0, last + 1);
}

}  // namespace

SpoolerPrinter::SpoolerPrinter(std::vector<std::string> command) : Command_(std::move(command)) {
  if (Command_.empty()) Command_.emplace_back("lp");
}

PrintResult SpoolerPrinter::Print(std::string_view report) {
  const std::string& name = Command_.front();
  int job_input[2];
  if (::pipe2(job_input, O_CLOEXEC) != 0) return SystemFailure("cannot start " + name, errno);

  // The child gets the scratch file as fd 2 only; one that cannot be kept
  // from it is not used, and the spooler's words go to /dev/null instead.
  TemporaryFile errors(std::tmpfile());
  if (errors && ::fcntl(fileno(errors.get()), F_SETFD, FD_CLOEXEC) != 0) errors.reset();
  SpawnActions actions;
  SpawnAttributes attributes;
  if (const int error = SetUpChild(actions, attributes, job_input[0], errors.get()); error != 0) {
    CloseJobPipe(job_input[0]);
    CloseJobPipe(job_input[1]);
    return SystemFailure("cannot start " + name, error);
  }

  std::vector<char*> argv;
  std::vector<std::string> arguments = Command_;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int spawn_error = ::posix_spawnp(&pid, argv[0], actions.get(), attributes.get(), argv.data(), environ);
  CloseJobPipe(job_input[0]);  // the spooler has its own copy
  if (spawn_error != 0) {
    CloseJobPipe(job_input[1]);
    if (spawn_error == ENOENT) return {MakeError(PrinterError::kNoSpooler), "no print spooler (" + name + ") found"};
    return SystemFailure("cannot start " + name, spawn_error);
  }

  const std::error_code write_error = WriteWithoutSigpipe(job_input[1], report);
  CloseJobPipe(job_input[1]);  // the end of the job

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return SystemFailure("cannot learn how " + name + " ended", errno);
  }

  std::string reason;
  if (WIFSIGNALED(status)) {
    reason = name + " was ended by signal " + std::to_string(WTERMSIG(status));
  } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    reason = name + " exited with status " + std::to_string(WEXITSTATUS(status));
  } else if (write_error == std::errc::broken_pipe) {
    return {MakeError(PrinterError::kJobStoppedReading), name + " stopped reading the report before its end"};
  } else if (write_error) {
    return {write_error, "cannot send the report to " + name + ": " + write_error.message()};
  } else {
    return {};
  }
  if (const std::string said = FirstErrorLine(errors.get()); !said.empty()) reason += ": " + said;
  return {MakeError(PrinterError::kJobFailed), reason};
}

}  // namespace kaldrex
