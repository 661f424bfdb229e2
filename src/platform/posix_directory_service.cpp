#include "platform/posix_directory_service.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/system_date_service.h"

namespace kaldrex {

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

class DirectoryStream {
 public:
  explicit DirectoryStream(DIR* dir) : dir_(dir) {}
  DirectoryStream(const DirectoryStream&) = delete;
  DirectoryStream& operator=(const DirectoryStream&) = delete;
  ~DirectoryStream() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

}  // namespace

std::string PosixDirectoryService::CurrentDirectory() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::current_path(error);
  return error ? std::string() : path.string();
}

std::error_code PosixDirectoryService::ChangeDirectory(const std::string& path) {
  if (::chdir(path.c_str()) != 0) return LastError();
  return {};
}

std::vector<DirectoryEntry> PosixDirectoryService::ListDirectory(
    const std::string& path, const std::function<bool(std::string_view)>& wanted, std::error_code& error) {
  std::vector<DirectoryEntry> entries;
  DirectoryStream dir(::opendir(path.c_str()));
  if (dir.get() == nullptr) {
    error = LastError();
    return entries;
  }
  const int dir_fd = ::dirfd(dir.get());
  for (;;) {
    errno = 0;
    const dirent* record = ::readdir(dir.get());
    if (record == nullptr) {
      if (errno != 0) error = LastError();
      break;
    }
    const std::string_view name(record->d_name);
    if (name == "." || name == ".." || !wanted(name)) continue;
    struct stat status {};
    if (::fstatat(dir_fd, record->d_name, &status, 0) != 0) continue;
    entries.push_back({std::string(name), static_cast<std::int64_t>(status.st_size),
                       LocalCivilDate(status.st_mtim.tv_sec), S_ISREG(status.st_mode)});
  }
  return entries;
}

}  // namespace kaldrex
