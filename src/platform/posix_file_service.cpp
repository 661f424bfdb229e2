#include "platform/posix_file_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>

#include "platform/large_pages.h"
#include "platform/write_all.h"

namespace kaldrex {

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : Fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (Fd_ >= 0) ::close(Fd_);
  }
  int get() const { return Fd_; }
  // Closes now and reports the result (a close can report a delayed write error).
  int Close() {
    const int result = ::close(Fd_);
    Fd_ = -1;
    return result;
  }

 private:
  int Fd_;
};

class PosixInputFile : public InputFile {
 public:
  explicit PosixInputFile(int fd) : Fd_(fd) {}
  ReadResult Read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t n = ::read(Fd_.get(), buffer, size);
      if (n >= 0) return {static_cast<std::size_t>(n), {}};
      if (errno != EINTR) return {0, LastError()};
    }
  }

 private:
  FileDescriptor Fd_;
};

int OpenRead(const std::string& name) {
  int fd;
  do fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

OpenedFile PosixFileService::OpenForReading(const std::string& name) {
  const int fd = OpenRead(name);
  if (fd < 0) return {nullptr, LastError()};
  return {std::make_unique<PosixInputFile>(fd), {}};
}

FileContents PosixFileService::ReadWholeFile(const std::string& name) {
  FileContents contents;
  OpenedFile opened = OpenForReading(name);
  if (opened.Error) {
    contents.Error = opened.Error;
    return contents;
  }
  // Room for the whole file at once (its size is only a hint): growing by
  // doubling would copy a large file over and over.
  struct stat status {};
  if (::stat(name.c_str(), &status) == 0 && status.st_size > 0) {
    contents.Bytes.reserve(static_cast<std::size_t>(status.st_size));
    PreferLargePages(contents.Bytes.data(), contents.Bytes.capacity());
  }
  char buffer[64 * 1024];
  for (;;) {
    const ReadResult read = opened.File->Read(buffer, sizeof buffer);
    contents.Error = read.Error;
    if (read.Error || read.Count == 0) break;
    contents.Bytes.append(buffer, read.Count);
  }
  return contents;
}

std::error_code PosixFileService::ReplaceFile(const std::string& name, std::string_view bytes) {
  const std::filesystem::path target(name);
  std::random_device random;
  std::string temporary_name = ".";
  temporary_name.append(target.filename().string()).append(".").append(std::to_string(random())).append(".tmp");
  const std::filesystem::path temporary = target.parent_path() / temporary_name;

  // Keep the permissions of the file being replaced, or the usual ones for a new file.
  struct stat existing {};
  const bool replacing = ::stat(name.c_str(), &existing) == 0;

  FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (fd.get() < 0) return LastError();
  std::error_code error;
  if (replacing && ::fchmod(fd.get(), existing.st_mode & 07777) != 0) error = LastError();
  if (!error) {
    error = WriteAll(fd.get(), bytes);
  }
  if (!error && ::fsync(fd.get()) != 0) error = LastError();
  if (fd.Close() != 0 && !error) error = LastError();
  if (!error && ::rename(temporary.c_str(), name.c_str()) != 0) error = LastError();
  // The temporary file is ours alone: when it cannot be removed there is
  // nothing better to do than to report the first failure.
  if (error) (void)::unlink(temporary.c_str());
  return error;
}

}  // namespace kaldrex
