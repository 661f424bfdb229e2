#pragma once
// DirectoryService on POSIX directories: one readdir pass, then an fstatat per
// wanted entry, on several threads for a large directory.

#include "platform/directory_service.h"

namespace kaldrex {

class PosixDirectoryService : public DirectoryService {
 public:
  // threads: how many threads may examine a listing's entries at once.
  explicit PosixDirectoryService(unsigned threads = 1) : Threads_(threads) {}

  CurrentPath CurrentDirectory() override;
  std::error_code ChangeDirectory(const std::string& path) override;
  DirectoryListing ListDirectory(const std::string& path,
                                 const std::function<bool(std::string_view)>& wanted) override;

 private:
  unsigned Threads_;
};

}  // namespace kaldrex
