#include "platform/thread_count.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace kaldrex {

unsigned ThreadCount(const char* setting, long online_cpus) {
  if (setting != nullptr) {
    unsigned long asked = 0;
    const char* const end = setting + std::strlen(setting);
    const auto [stop, error] = std::from_chars(setting, end, asked);
    if (error == std::errc::result_out_of_range) return kMostThreads;
    if (error == std::errc{} && stop == end && asked >= 1)
      return static_cast<unsigned>(std::min<unsigned long>(asked, kMostThreads));
  }
  if (online_cpus < 1) return 1;
  return static_cast<unsigned>(std::min<long>(online_cpus, kDefaultThreadsCap));
}

long UsableCpus() {
  // The CPUs this process may run on (taskset, a container's cpuset), which
  // may be fewer than the machine's.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) return CPU_COUNT(&allowed);
  return ::sysconf(_SC_NPROCESSORS_ONLN);
}

unsigned ThreadCountFromEnvironment() { return ThreadCount(std::getenv(kThreadsVariable), UsableCpus()); }

}  // namespace kaldrex
