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
void ReserveForDirectory(int dir_fd, std::vector<DirectoryEntry>& entries) {
  constexpr std::int64_t kBytesPerEntry = 16;
  constexpr std::int64_t kMostReserved = std::int64_t{1} << 20;
  struct stat status {};
  if (::fstat(dir_fd, &status) != 0 || status.st_size <= 0) return;
  entries.reserve(static_cast<std::size_t>(std::min<std::int64_t>(status.st_size / kBytesPerEntry, kMostReserved)));
  PreferLargePages(entries.data(), entries.capacity() * sizeof(DirectoryEntry));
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
  LocalDays local_days;
  for (;;) {
    errno = 0;
    const dirent* record = ::readdir(dir.get());
    if (record == nullptr) {
      if (errno != 0) listing.Error = LastError();
      break;
    }
    const std::string_view name(record->d_name);
    if (name == "." || name == ".." || !wanted(name)) continue;
    struct stat status {};
    // Gone since readdir, or a dangling link: not a worksheet to list.
    if (::fstatat(dir_fd, record->d_name, &status, 0) != 0) continue;
    entries.push_back({std::string(name), static_cast<std::int64_t>(status.st_size),
                       local_days.DayOf(status.st_mtim.tv_sec), S_ISREG(status.st_mode)});
  }
  return listing;
}

}  // namespace kaldrex
