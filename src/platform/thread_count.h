#pragma once
// How many threads read worksheets and examine directory entries at once.
// The environment variable KALDREX_THREADS sets it (1 reads one file after
// another); otherwise it is the number of online CPUs this process may run on,
// at most kDefaultThreadsCap. Either way the process's limits then cap it:
//  - open files (RLIMIT_NOFILE): each thread holds one worksheet open at a
//    time, so there are no more threads than descriptors free at start, less
//    kOwnFilesMargin for the program's own files;
//  - address space (RLIMIT_AS): each thread beyond the first takes
//    kWorkerAddressSpace, and kAddressSpaceMargin is kept for the run's
//    tables and files.
// At least one thread is left. The outcome is the same for any count: a
// thread that still runs short of files or memory gives its work to the
// others (see catalogue/description_extraction.h).

#include <cstdint>
#include <limits>

#include "platform/work_sharing.h"

namespace kaldrex {

inline constexpr const char* kThreadsVariable = "KALDREX_THREADS";
// More threads than this rarely pay on one disk unless asked for.
inline constexpr unsigned kDefaultThreadsCap = 16;
// The most KALDREX_THREADS may ask for; larger values are taken as this.
inline constexpr unsigned kMostThreads = 256;

// Descriptors the program may open besides the worksheets and those open at
// start: the list file and its replacement, the names file and its
// replacement, a lock file, the directory being listed, a printer file, the
// terminal.
inline constexpr std::uint64_t kOwnFilesMargin = 8;
// What a thread beyond the calling one may take of the address space: its
// stack and guard, and the heap of its own that the C library's allocator may
// reserve for it (64 MiB on 64-bit systems).
inline constexpr std::uint64_t kThreadHeapReserve = std::uint64_t{64} << 20;
inline constexpr std::uint64_t kWorkerAddressSpace = kWorkerStackBytes + kWorkerGuardBytes + kThreadHeapReserve;
// Kept free for the run itself: the catalogue's tables, the list file's bytes.
inline constexpr std::uint64_t kAddressSpaceMargin = std::uint64_t{32} << 20;

// What the process may still take under its limits.
struct ResourceRoom {
  static constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t FreeDescriptors = kUnlimited;   // descriptors it may still open
  std::uint64_t FreeAddressSpace = kUnlimited;  // bytes of address space it may still map
};

// The thread count for the setting (the variable's value, null when unset)
// and the number of online CPUs (0 or less when unknown). A setting that is
// not a whole number of at least 1 is ignored.
unsigned ThreadCount(const char* setting, long online_cpus);

// threads, or fewer so that they fit room (as above); at least 1.
unsigned CapThreadsByRoom(unsigned threads, const ResourceRoom& room);

// This process's room now: the soft limits less the descriptors open and the
// address space mapped (unlimited where a limit is not set).
ResourceRoom ProcessResourceRoom();

// ThreadCount of this process's environment and usable CPUs, capped by its room.
unsigned ThreadCountFromEnvironment();

// The online CPUs this process may run on.
long UsableCpus();

}  // namespace kaldrex
