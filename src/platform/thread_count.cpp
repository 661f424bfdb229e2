#include "platform/thread_count.h"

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

unsigned ThreadCountFromEnvironment() {
  return ThreadCount(std::getenv(kThreadsVariable), ::sysconf(_SC_NPROCESSORS_ONLN));
}

}  // namespace kaldrex
