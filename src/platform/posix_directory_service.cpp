#include "platform/posix_directory_service.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/large_pages.h"
#include "platform/local_days.h"
#include "platform/work_sharing.h"

namespace kaldrex {

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

class DirectoryStream {
 public:
  explicit DirectoryStream(DIR* dir) : Dir_(dir) {}
  DirectoryStream(const DirectoryStream&) = delete;
  DirectoryStream& operator=(const DirectoryStream&) = delete;
  ~DirectoryStream() {
    if (Dir_ != nullptr) ::closedir(Dir_);
  }
  DIR* get() const { return Dir_; }

 private:
  DIR* Dir_;
};

// A directory's size in bytes bounds its number of entries on the usual file
// systems (a dozen bytes or more each), so reserving by it spares the table
// its copies and fresh pages as it grows; reserved pages never written are
// never mapped in. Where the size says nothing, the table grows as usual.
// Below this many entries per thread, starting the thread costs more than it
// saves; entries are claimed this many at a time.
constexpr std::size_t kLeastPerThread = 256;
constexpr std::size_t kExaminedAtOnce = 64;

void ReserveForDirectory(int dir_fd, std::vector<DirectoryEntry>& entries) {
  constexpr std::int64_t kBytesPerEntry = 16;
  constexpr std::int64_t kMostReserved = std::int64_t{1} << 20;
  struct stat status {};
  if (::fstat(dir_fd, &status) != 0 || status.st_size <= 0) return;
  entries.reserve(static_cast<std::size_t>(std::min<std::int64_t>(status.st_size / kBytesPerEntry, kMostReserved)));
  PreferLargePages(entries.data(), entries.capacity() * sizeof(DirectoryEntry));
}

// Fills in what fstatat says of each entry. Gone since readdir, or a dangling
// link: not an entry to list, so it is dropped, the others keeping their order.
void ExamineEntries(int dir_fd, std::vector<DirectoryEntry>& entries, unsigned threads) {
  std::vector<std::uint8_t> missing(entries.size(), 0);
  std::vector<std::int64_t> modified(entries.size(), 0);  // seconds since the epoch
  // Several threads examine the entries in batches, each writing only the
  // slots of the entries it claimed.
  WorkIndex index(entries.size(), kExaminedAtOnce);
  const auto examine = [&] {
    for (WorkIndex::Batch batch = index.Claim(); !batch.Empty(); batch = index.Claim()) {
      for (std::size_t at = batch.Begin; at < batch.End; ++at) {
        DirectoryEntry& entry = entries[at];
        struct stat status {};
        if (::fstatat(dir_fd, entry.Name.c_str(), &status, 0) != 0) {
          missing[at] = 1;
          continue;
        }
        entry.Size = static_cast<std::int64_t>(status.st_size);
        entry.RegularFile = S_ISREG(status.st_mode);
        modified[at] = status.st_mtim.tv_sec;
      }
    }
  };
  const auto used = static_cast<unsigned>(std::min<std::size_t>(threads, entries.size() / kLeastPerThread));
  if (used <= 1) {
    examine();
  } else {
    RunWorkers(used, [&](unsigned) { examine(); });
  }
  // Days on this thread alone: localtime_r takes a lock of the C library's
  // own, and one calendar learns each day once rather than once a thread.
  LocalDays local_days;
  std::size_t kept = 0;
  for (std::size_t at = 0; at < entries.size(); ++at) {
    if (missing[at] != 0) continue;
    if (kept != at) entries[kept] = std::move(entries[at]);
    entries[kept].Modified = local_days.DayOf(static_cast<std::time_t>(modified[at]));
    ++kept;
  }
  entries.resize(kept);
}

}  // namespace

CurrentPath PosixDirectoryService::CurrentDirectory() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::current_path(error);
  if (error) return {{}, error};
  return {path.string(), {}};
}

std::error_code PosixDirectoryService::ChangeDirectory(const std::string& path) {
  if (::chdir(path.c_str()) != 0) return LastError();
  return {};
}

DirectoryListing PosixDirectoryService::ListDirectory(const std::string& path,
                                                     const std::function<bool(std::string_view)>& wanted) {
  DirectoryListing listing;
  std::vector<DirectoryEntry>& entries = listing.Entries;
  DirectoryStream dir(::opendir(path.c_str()));
  if (dir.get() == nullptr) {
    listing.Error = LastError();
    return listing;
  }
  const int dir_fd = ::dirfd(dir.get());
  ReserveForDirectory(dir_fd, entries);
  for (;;) {
    errno = 0;
    const dirent* record = ::readdir(dir.get());
    if (record == nullptr) {
      if (errno != 0) listing.Error = LastError();
      break;
    }
    const std::string_view name(record->d_name);
    if (name == "." || name == ".." || !wanted(name)) continue;
    DirectoryEntry& entry = entries.emplace_back();
    entry.Name = name;
  }
  ExamineEntries(dir_fd, entries, Threads_);
  return listing;
}

}  // namespace kaldrex
