#pragma once
// DirectoryService on POSIX directories: one readdir pass and an fstatat per
// wanted entry; in a large directory other threads examine the entries while
// the pass goes on.

#include <cstddef>

#include "platform/directory_service.h"

namespace kaldrex {

class PosixDirectoryService : public DirectoryService {
 public:
  // Room for this many entries at most is made before a listing is read;
  // its size is guessed from the directory's.
  static constexpr std::size_t kMostReserved = std::size_t{1} << 20;

  // threads: how many threads may examine a listing's entries at once.
  explicit PosixDirectoryService(unsigned threads = 1, std::size_t most_reserved = kMostReserved)
      : Threads_(threads), MostReserved_(most_reserved) {}

  CurrentPath CurrentDirectory() override;
  std::error_code ChangeDirectory(const std::string& path) override;
  DirectoryListing ListDirectory(const std::string& path, const std::function<bool(std::string_view)>& wanted,
                                 const CancelToken* cancel) override;

 private:
  unsigned Threads_;
  std::size_t MostReserved_;
};

}  // namespace kaldrex
