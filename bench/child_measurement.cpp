/*
 * Runs a program through the measuring program and turns the line that prints into a ChildRun. Run
 * puts the measuring program and the output file ahead of the command, CaptureOutput starts that
 * and collects the figures through a pipe, and the measured program's own output comes back
 * separately, through the file. A failure to start or measure surfaces as std::runtime_error.
 */
#include "child_measurement.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace kaldrex::bench {

namespace {

std::string JoinCommand(const std::vector<std::string>& command) {
  std::string text;
  for (const std::string& word : command) text += (text.empty() ? "" : " ") + word;
  return text;
}

// Runs argv with its standard output on a pipe; returns that output once the
// child has ended with status 0.
std::string CaptureOutput(const std::vector<std::string>& argv) {
  int pipe_ends[2];
  // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 puts on its standard
  // output stays open.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);

  std::vector<char*> raw;
  for (const std::string& word : argv) raw.push_back(const_cast<char*>(word.c_str()));
  raw.push_back(nullptr);
  pid_t child = 0;
  const int spawn_error = posix_spawn(&child, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  if (spawn_error != 0) {
    ::close(pipe_ends[0]);
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(spawn_error));
  }
  std::string output;
  char buffer[4096];
  // Read to the end before waiting: a child blocked on a full pipe would not exit. The end is seen
  // only because the parent has closed its own write end.
  for (;;) {
    const ssize_t n = ::read(pipe_ends[0], buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(pipe_ends[0]);
  int wait_status = 0;
  while (::waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
  }
  // This is the measuring program's status; the measured program's own arrives in
  // ChildRun::Status.
  if (!WIFEXITED(wait_status) || WEXITSTATUS(wait_status) != 0)
    throw std::runtime_error("measuring failed: " + JoinCommand(argv));
  return output;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

ChildRun ChildMeasurer::Run(const std::vector<std::string>& command) const {
  std::vector<std::string> argv{MeasureProgram_.string(), OutputFile_.string()};
  argv.insert(argv.end(), command.begin(), command.end());
  std::istringstream report(CaptureOutput(argv));
  long long wall_ns = 0;
  ChildRun run;
  if (!(report >> wall_ns >> run.MaxRssKib >> run.Status))
    throw std::runtime_error("no measurement for: " + JoinCommand(command));
  // 12500000 ns becomes 12.5 ms.
  run.WallMs = static_cast<double>(wall_ns) / 1e6;
  // Read at once, since the next Run uses the same file.
  run.Output = ReadFile(OutputFile_);
  return run;
}

}  // namespace kaldrex::bench
