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

#include "platform/write_all.h"

extern char** environ;

namespace kaldrex {

namespace {

PrintResult SystemFailure(const std::string& what, int error) {
  const std::error_code code(error, std::generic_category());
  return {code, what + ": " + code.message()};
}


struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using TemporaryFile = std::unique_ptr<std::FILE, FileCloser>;

class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&Actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&Actions_); }
  posix_spawn_file_actions_t* get() { return &Actions_; }

 private:
  posix_spawn_file_actions_t Actions_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { ::posix_spawnattr_init(&Attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&Attributes_); }
  posix_spawnattr_t* get() { return &Attributes_; }

 private:
  posix_spawnattr_t Attributes_;
};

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

  const TemporaryFile errors(std::tmpfile());
  if (errors) ::fcntl(fileno(errors.get()), F_SETFD, FD_CLOEXEC);  // the child gets it as fd 2 only
  SpawnActions actions;
  ::posix_spawn_file_actions_adddup2(actions.get(), job_input[0], STDIN_FILENO);
  ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (errors) {
    ::posix_spawn_file_actions_adddup2(actions.get(), fileno(errors.get()), STDERR_FILENO);
  } else {
    ::posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }

  // The spooler starts with the usual signal handling, whatever this program changed.
  SpawnAttributes attributes;
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  ::posix_spawnattr_setsigmask(attributes.get(), &none);
  ::posix_spawnattr_setsigdefault(attributes.get(), &defaults);
  ::posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  std::vector<std::string> arguments = Command_;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int spawn_error = ::posix_spawnp(&pid, argv[0], actions.get(), attributes.get(), argv.data(), environ);
  ::close(job_input[0]);
  if (spawn_error != 0) {
    ::close(job_input[1]);
    if (spawn_error == ENOENT) return {MakeError(PrinterError::kNoSpooler), "no print spooler (" + name + ") found"};
    return SystemFailure("cannot start " + name, spawn_error);
  }

  const std::error_code write_error = WriteWithoutSigpipe(job_input[1], report);
  ::close(job_input[1]);  // the end of the job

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
