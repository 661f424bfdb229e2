// kaldrex_measure OUTPUT PROGRAM [ARGUMENT...]
//
// Runs PROGRAM once as a child process, its standard output going to the file
// OUTPUT, and prints "WALL_NS MAX_RSS_KIB STATUS" for it. STATUS is the exit
// status, or 128 + the signal that ended it.
//
// This small process stands between the benchmark driver and the program
// measured: a child's peak resident size as the kernel reports it includes
// the size of the process it was started from, and this one stays tiny.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

extern char** environ;

namespace {

long long NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT PROGRAM [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);

  const long long start = NowNs();
  pid_t child = 0;
  const int spawn_error = posix_spawn(&child, argv[2], &actions, nullptr, argv + 2, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawn_error != 0) {
    std::fprintf(stderr, "kaldrex_measure: cannot start %s: %s\n", argv[2], std::strerror(spawn_error));
    return 1;
  }
  int wait_status = 0;
  rusage usage{};
  pid_t waited;
  do waited = wait4(child, &wait_status, 0, &usage);
  while (waited < 0 && errno == EINTR);
  const long long wall_ns = NowNs() - start;
  if (waited < 0) {
    std::perror("kaldrex_measure: wait4");
    return 1;
  }
  const int status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  std::printf("%lld %ld %d\n", wall_ns, usage.ru_maxrss, status);
  return 0;
}
