#include "platform/listed_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/open_for_reading.h"

namespace kaldrex {

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

bool WouldWait(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

class PlainOpener : public FileOpener {
 public:
  explicit PlainOpener(int root) : Root_(root) {}
  OpenedFile Open(const std::string& name, std::int64_t listed_size) override {
    return OpenListedFile(Root_, name, listed_size);
  }

 private:
  int Root_;
};

}  // namespace

std::error_code ListedFile::Check() {
  struct stat status {};
  if (::fstat(Fd_.get(), &status) != 0) return LastError();
  // A directory is left to fail at its read, as with OpenForReading.
  if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) return MakeError(FileError::kNotRegularFile);
  Checked_ = true;
  return {};
}

std::error_code ListedFile::Reopen() {
  Fd_ = FileDescriptor(OpenNonBlocking(Root_, Name_));
  if (Fd_.get() < 0) return LastError();
  if (const std::error_code error = Check()) return error;
  if (::lseek(Fd_.get(), static_cast<off_t>(Offset_), SEEK_SET) < 0) return LastError();
  return {};
}

ReadResult ListedFile::Read(char* buffer, std::size_t size) {
  if (Offset_ < HeadCount_) {
    const std::size_t count = std::min<std::size_t>(size, HeadCount_ - Offset_);
    std::memcpy(buffer, Head_.data() + Offset_, count);
    Offset_ += count;
    return {count, {}};
  }
  if (Fd_.get() < 0) {
    if (const std::error_code error = Reopen()) return {0, error};
  } else if (!Checked_ && Offset_ >= Listed_) {
    // More than the listing saw: only a regular file that grew has it.
    if (const std::error_code error = Check()) return {0, error};
  }
  const std::size_t wanted =
      Checked_ ? size : static_cast<std::size_t>(std::min<std::uint64_t>(size, Listed_ - Offset_));
  for (;;) {
    const ssize_t n = ::read(Fd_.get(), buffer, wanted);
    if (n > 0) {
      Offset_ += static_cast<std::uint64_t>(n);
      return {static_cast<std::size_t>(n), {}};
    }
    if (n < 0 && errno == EINTR) continue;
    const std::error_code error = n < 0 ? LastError() : std::error_code();
    // Ended, or nothing to be had yet, before the listing's size: a regular
    // file that shrank ends here; anything else is no worksheet.
    if (!Checked_ && (n == 0 || WouldWait(errno))) {
      if (const std::error_code check = Check()) return {0, check};
    }
    return {0, error};
  }
}

OpenedFile OpenListedFile(int root, const std::string& name, std::int64_t listed_size) {
  FileDescriptor fd(OpenNonBlocking(root, name));
  if (fd.get() < 0) return {nullptr, LastError()};
  // Open already: its name is never wanted again.
  return {std::make_unique<ListedFile>(std::move(fd), root, std::string(),
                                       static_cast<std::uint64_t>(std::max<std::int64_t>(listed_size, 0))),
          {}};
}

std::unique_ptr<FileOpener> MakePlainOpener(int root) { return std::make_unique<PlainOpener>(root); }

}  // namespace kaldrex
