#pragma once
// DirectoryService on POSIX directories: one readdir pass and an fstatat per
// wanted entry; in a large directory other threads examine the entries while
// the pass goes on. Paths are relative to the current directory, or to a
// directory handle for a service rooted there.

#include <cstddef>
#include <string>

#include "platform/directory_service.h"

namespace kaldrex {

class PosixDirectoryService : public DirectoryService {
 public:
  // Room for this many entries at most is made before a listing is read;
  // its size is guessed from the directory's.
  static constexpr std::size_t kMostReserved = std::size_t{1} << 20;

  // threads: how many threads may examine a listing's entries at once.
  explicit PosixDirectoryService(unsigned threads = 1, std::size_t most_reserved = kMostReserved);

  // A service rooted at the directory open on directory_fd (borrowed: it
  // must stay open while the service is used), whose path is path: that is
  // its current directory, which cannot be changed. Listings are of paths
  // relative to it.
  PosixDirectoryService(int directory_fd, std::string path, unsigned threads = 1,
                        std::size_t most_reserved = kMostReserved);

  CurrentPath CurrentDirectory() override;
  std::error_code ChangeDirectory(const std::string& path) override;
  // A visitor is told of the entries examined while the directory is read,
  // when it is large enough to be shared out among several threads.
  DirectoryListing ListDirectory(const std::string& path, const std::function<bool(std::string_view)>& wanted,
                                 const CancelToken* cancel, ListingVisitor* visitor = nullptr) override;

 private:
  unsigned Threads_;
  std::size_t MostReserved_;
  int Root_;          // AT_FDCWD: the process's current directory
  std::string Path_;  // of Root_, when it is a handle
};

}  // namespace kaldrex
