#pragma once
// Opening a file for reading without waiting on it.

#include <fcntl.h>

#include <cerrno>
#include <string>

namespace kaldrex {

// The flags of every open for reading. O_NONBLOCK: opening a FIFO without a
// writer would otherwise wait for one. It stays set, so a FIFO or device
// read later cannot wait either; on a regular file it changes nothing.
inline constexpr int kReadOpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;

// openat(2) of name in the directory root (AT_FDCWD: the current one) with
// kReadOpenFlags and O_CLOEXEC, again when a signal cut it short; -1 with
// errno set when it fails.
inline int OpenNonBlocking(int root, const std::string& name) {
  int fd;
  do fd = ::openat(root, name.c_str(), kReadOpenFlags | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace kaldrex
