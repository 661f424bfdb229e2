#pragma once
// An open file descriptor, closed when it goes.

#include <unistd.h>

#include <utility>

namespace kaldrex {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : Fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : Fd_(std::exchange(other.Fd_, -1)) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      // A failed close of a file only read from, or of one whose writes were
      // checked by fsync, loses nothing.
      if (Fd_ >= 0) (void)::close(Fd_);
      Fd_ = std::exchange(other.Fd_, -1);
    }
    return *this;
  }
  ~FileDescriptor() {
    if (Fd_ >= 0) (void)::close(Fd_);  // as above
  }
  int get() const { return Fd_; }

 private:
  int Fd_;
};

}  // namespace kaldrex
