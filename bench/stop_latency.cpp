/*
 * Measures how long a program takes to die of SIGINT. For each delay MeasureStops repeats one
 * cycle: start the command with its output discarded, sleep, check whether it has already ended,
 * and otherwise signal it and wait. A run counts as finished or stopped, and only the stopped ones
 * supply times for the median and the worst.
 */
#include "stop_latency.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace kaldrex::bench {

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

pid_t Start(const std::vector<std::string>& command) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> raw;
  for (const std::string& word : command) raw.push_back(const_cast<char*>(word.c_str()));
  raw.push_back(nullptr);
  pid_t child = 0;
  const int error = posix_spawn(&child, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + command[0] + ": " + std::strerror(error));
  return child;
}

// Returns the wait status, or -1 when there is none: with WNOHANG, waitpid gives 0 for a child
// still running, which is not its pid. An exit with status 0 also returns 0, so callers compare
// with -1.
int Reap(pid_t child, int options) {
  int status = 0;
  pid_t got;
  while ((got = ::waitpid(child, &status, options)) < 0 && errno == EINTR) {
  }
  return got == child ? status : -1;
}

}  // namespace

std::vector<StopFigures> MeasureStops(const std::vector<std::string>& command, const std::vector<double>& delays_ms,
                                      int runs) {
  std::vector<StopFigures> all;
  for (const double delay : delays_ms) {
    StopFigures figures;
    figures.DelayMs = delay;
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
      const pid_t child = Start(command);
      std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(delay));
      // A child that ended during the delay is reaped here and must not be signalled afterwards,
      // as its pid may already belong to another process.
      if (Reap(child, WNOHANG) != -1) {
        ++figures.Finished;
        continue;
      }
      // Taken before the kill, so that delivering the signal counts too.
      const Clock::time_point signalled = Clock::now();
      ::kill(child, SIGINT);
      const int status = Reap(child, 0);
      const double taken = MillisecondsSince(signalled);
      if (WIFEXITED(status)) {
        // Over just as the signal came: not a stop.
        ++figures.Finished;
        continue;
      }
      if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGINT)
        throw std::runtime_error("the update did not end by SIGINT after " + std::to_string(delay) + " ms");
      ++figures.Stopped;
      times.push_back(taken);
    }
    // With no stopped run both figures stay 0.
    if (!times.empty()) {
      std::sort(times.begin(), times.end());
      const std::size_t middle = times.size() / 2;
      // For 40, 50, 60 and 90 ms the median is (50 + 60) / 2 = 55.
      figures.MedianMs = times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
      figures.WorstMs = times.back();
    }
    all.push_back(figures);
  }
  return all;
}

}  // namespace kaldrex::bench
