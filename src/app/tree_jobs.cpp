#include "app/tree_jobs.h"

#include <algorithm>

#include "catalogue/description_extraction.h"
#include "platform/thread_count.h"

namespace kaldrex {

namespace {

// What one directory's update may hold open at once: the directory's
// handle, its lock file, the two files staged, the listing or the sweep,
// and the worksheet being read.
constexpr std::uint64_t kDescriptorsPerDirectory = 6;
constexpr std::size_t kDirectoriesPerThread = 2;
constexpr unsigned kUpdatesPerCpu = 2;

}  // namespace

DirectoryThreads ThreadsForDirectory(std::size_t files, unsigned threads) {
  if (threads > 1 && files >= kLeastWorksheetsPerThread * threads) return {true, threads};
  return {false, 1};
}

unsigned UpdateWorkers(unsigned threads) {
  if (threads <= 1) return 1;
  return std::max(threads, CapThreadsByRoom(kUpdatesPerCpu * threads, ProcessResourceRoom()));
}

std::size_t DirectoriesAtOnce(unsigned workers) {
  const std::size_t wanted = kDirectoriesPerThread * std::max(workers, 1u);
  const ResourceRoom room = ProcessResourceRoom();
  if (room.FreeDescriptors == ResourceRoom::kUnlimited) return wanted;
  const std::uint64_t usable = room.FreeDescriptors > kOwnFilesMargin ? room.FreeDescriptors - kOwnFilesMargin : 0;
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(usable / kDescriptorsPerDirectory, 1, wanted));
}

}  // namespace kaldrex
