#include "platform/thread_count.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace kaldrex {

namespace {

// Where none can be counted: the standard input, output and error.
constexpr std::uint64_t kUsualOpenAtStart = 3;

// The soft limit, or nothing when there is none.
std::uint64_t SoftLimit(int resource) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return ResourceRoom::kUnlimited;
  return limit.rlim_cur;
}

// The descriptors open now, by the list the kernel keeps of them; the one the
// listing itself takes is not counted. None free when even that cannot be had.
std::uint64_t OpenDescriptors(std::uint64_t limit) {
  DIR* const dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return errno == EMFILE || errno == ENFILE ? limit : kUsualOpenAtStart;
  std::uint64_t entries = 0;
  while (const dirent* record = ::readdir(dir))
    if (record->d_name[0] != '.') ++entries;
  (void)::closedir(dir);  // read only: nothing is lost if the close fails
  return entries > 0 ? entries - 1 : kUsualOpenAtStart;
}

// The bytes of address space mapped now; 0 when that cannot be read.
std::uint64_t MappedBytes() {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[128];
  const ssize_t got = ::read(fd, text, sizeof text);
  (void)::close(fd);  // read only: nothing is lost if the close fails
  if (got <= 0) return 0;
  std::uint64_t pages = 0;                         // the first field: the total size in pages
  (void)std::from_chars(text, text + got, pages);  // left 0 when unreadable
  const long page_size = ::sysconf(_SC_PAGESIZE);
  return page_size > 0 ? pages * static_cast<std::uint64_t>(page_size) : 0;
}

}  // namespace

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

unsigned CapThreadsByRoom(unsigned threads, const ResourceRoom& room) {
  std::uint64_t most = threads;
  if (room.FreeDescriptors != ResourceRoom::kUnlimited)
    most = std::min(most, room.FreeDescriptors > kOwnFilesMargin ? room.FreeDescriptors - kOwnFilesMargin : 0);
  if (room.FreeAddressSpace != ResourceRoom::kUnlimited) {
    const std::uint64_t spare =
        room.FreeAddressSpace > kAddressSpaceMargin ? room.FreeAddressSpace - kAddressSpaceMargin : 0;
    most = std::min(most, 1 + spare / kWorkerAddressSpace);
  }
  return static_cast<unsigned>(std::max<std::uint64_t>(most, 1));
}

ResourceRoom ProcessResourceRoom() {
  ResourceRoom room;
  if (const std::uint64_t files = SoftLimit(RLIMIT_NOFILE); files != ResourceRoom::kUnlimited) {
    const std::uint64_t open = OpenDescriptors(files);
    room.FreeDescriptors = files > open ? files - open : 0;
  }
  if (const std::uint64_t bytes = SoftLimit(RLIMIT_AS); bytes != ResourceRoom::kUnlimited) {
    const std::uint64_t mapped = MappedBytes();
    room.FreeAddressSpace = bytes > mapped ? bytes - mapped : 0;
  }
  return room;
}

long UsableCpus() {
  // The CPUs this process may run on (taskset, a container's cpuset), which
  // may be fewer than the machine's.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) return CPU_COUNT(&allowed);
  return ::sysconf(_SC_NPROCESSORS_ONLN);
}

unsigned ThreadCountFromEnvironment() {
  return CapThreadsByRoom(ThreadCount(std::getenv(kThreadsVariable), UsableCpus()), ProcessResourceRoom());
}

}  // namespace kaldrex
