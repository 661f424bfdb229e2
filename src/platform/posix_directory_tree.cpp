#include "platform/posix_directory_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string_view>
#include <utility>

#include "platform/directory_size_hint.h"
#include "platform/posix_directory_service.h"

namespace kaldrex {

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC;

DirectoryIdentity IdentityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// What name in the directory open on dir_fd is, a symbolic link looked
// through only to see whether a regular file is behind it. type is readdir's
// d_type, which spares the fstatat where the file system fills it in.
WalkEntryKind KindOf(int dir_fd, const char* name, unsigned char type) {
  if (type == DT_DIR) return WalkEntryKind::kDirectory;
  if (type == DT_REG) return WalkEntryKind::kRegularFile;
  struct stat status {};
  if (type == DT_UNKNOWN) {
    if (::fstatat(dir_fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return WalkEntryKind::kOther;
    if (S_ISDIR(status.st_mode)) return WalkEntryKind::kDirectory;
    if (S_ISREG(status.st_mode)) return WalkEntryKind::kRegularFile;
    if (!S_ISLNK(status.st_mode)) return WalkEntryKind::kOther;
  } else if (type != DT_LNK) {
    return WalkEntryKind::kOther;
  }
  if (::fstatat(dir_fd, name, &status, 0) == 0 && S_ISREG(status.st_mode)) return WalkEntryKind::kRegularFile;
  return WalkEntryKind::kOther;
}

class PosixTreeDirectory : public TreeDirectory {
 public:
  // Takes fd over.
  PosixTreeDirectory(const PosixFileService& run, int fd, std::string path, DirectoryIdentity identity,
                     std::uint64_t root_device)
      : Fd_(fd), Path_(std::move(path)), Identity_(identity), RootDevice_(root_device), Files_(run, fd), Run_(run) {}
  PosixTreeDirectory(const PosixTreeDirectory&) = delete;
  PosixTreeDirectory& operator=(const PosixTreeDirectory&) = delete;
  ~PosixTreeDirectory() override { (void)::close(Fd_); }  // only read from through it: nothing to lose

  DirectoryIdentity Identity() const override { return Identity_; }

  WalkListing List() override {
    WalkListing listing;
    // A handle of its own: readdir moves the offset of the one it reads.
    const int listed = ::openat(Fd_, ".", kDirectoryFlags);
    if (listed < 0) {
      listing.Error = LastError();
      return listing;
    }
    DIR* const dir = ::fdopendir(listed);
    if (dir == nullptr) {
      listing.Error = LastError();
      (void)::close(listed);  // only read from
      return listing;
    }
    listing.Entries.reserve(EntriesToReserve(listed, PosixDirectoryService::kMostReserved));
    for (;;) {
      errno = 0;
      const dirent* record = ::readdir(dir);
      if (record == nullptr) {
        if (errno != 0) listing.Error = LastError();
        break;
      }
      const std::string_view name(record->d_name);
      if (name == "." || name == "..") continue;
      listing.Entries.push_back(WalkEntry{std::string(name), KindOf(Fd_, record->d_name, record->d_type)});
    }
    (void)::closedir(dir);  // only read from
    // A directory removed while open reads as empty: its link count tells.
    struct stat status {};
    if (!listing.Error && listing.Entries.empty() && ::fstat(Fd_, &status) == 0 && status.st_nlink == 0)
      listing.Error = std::make_error_code(std::errc::no_such_file_or_directory);
    return listing;
  }

  OpenedSubdirectory OpenSubdirectory(const std::string& name) override {
    int fd;
    do fd = ::openat(Fd_, name.c_str(), kDirectoryFlags | O_NOFOLLOW);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      // A symbolic link (ELOOP), or a directory replaced by something else.
      if (errno == ELOOP || errno == ENOTDIR) return {nullptr, SubdirectoryRefusal::kNotADirectory, {}};
      return {nullptr, SubdirectoryRefusal::kFailed, LastError()};
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
      const std::error_code error = LastError();
      (void)::close(fd);  // only opened
      return {nullptr, SubdirectoryRefusal::kFailed, error};
    }
    if (static_cast<std::uint64_t>(status.st_dev) != RootDevice_) {
      (void)::close(fd);  // only opened
      return {nullptr, SubdirectoryRefusal::kOtherFileSystem, {}};
    }
    std::string path = (std::filesystem::path(Path_) / name).string();
    return {std::make_unique<PosixTreeDirectory>(Run_, fd, std::move(path), IdentityOf(status), RootDevice_),
            SubdirectoryRefusal::kNone,
            {}};
  }

  FileService& Files() override { return Files_; }

  std::unique_ptr<DirectoryService> Directories(unsigned threads) override {
    return std::make_unique<PosixDirectoryService>(Fd_, Path_, threads);
  }

 private:
  int Fd_;
  std::string Path_;
  DirectoryIdentity Identity_;
  std::uint64_t RootDevice_;
  PosixFileService Files_;
  const PosixFileService& Run_;
};

}  // namespace

OpenedTree PosixDirectoryTree::OpenCurrentDirectory() {
  const int fd = ::open(".", kDirectoryFlags);
  if (fd < 0) return {nullptr, LastError()};
  struct stat status {};
  std::error_code error;
  std::filesystem::path path = std::filesystem::current_path(error);
  if (!error && ::fstat(fd, &status) != 0) error = LastError();
  if (error) {
    (void)::close(fd);  // only opened
    return {nullptr, error};
  }
  const DirectoryIdentity identity = IdentityOf(status);
  return {std::make_unique<PosixTreeDirectory>(Run_, fd, path.string(), identity, identity.Device), {}};
}

}  // namespace kaldrex
