#include "platform/large_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "platform/work_sharing.h"

namespace kaldrex {

void PreferLargePages(const void* start, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t end = (begin + bytes) & ~(kLargePage - 1);
  if (bytes < kLargePage || end <= first) return;
  // A refusal (no large pages here) leaves the memory as it was.
  (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  static_cast<void>(start);
  static_cast<void>(bytes);
#endif
}

namespace {

// Pages are faulted in in runs of this size, and a thread takes on a few of
// them at least.
constexpr std::size_t kPrefaultRun = std::size_t{2} << 20;
constexpr std::size_t kLeastRunsPerThread = 2;
// Linux 5.14 on: older headers lack it, and an older kernel refuses it.
#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23;
#endif

}  // namespace

void PrefaultPages(void* start, std::size_t bytes, unsigned threads) {
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(start);
  // Whole pages only: the ones at the ends may hold other data, and a write
  // fault on them soon enough is no loss.
  const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
  const std::uintptr_t end = (begin + bytes) & ~(page - 1);
  if (end <= first) return;
  const std::size_t runs = (end - first + kPrefaultRun - 1) / kPrefaultRun;
  ParallelFor(runs, kLeastRunsPerThread, 1, threads, [&](std::size_t from, std::size_t to) {
    const std::uintptr_t low = first + from * kPrefaultRun;
    const std::uintptr_t high = std::min(end, first + to * kPrefaultRun);
    // A refusal leaves the faults to the writes.
    (void)::madvise(reinterpret_cast<void*>(low), high - low, kPopulateWrite);
  });
}

}  // namespace kaldrex
