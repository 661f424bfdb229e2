#pragma once
// DirectoryService on POSIX directories: one readdir pass, an fstatat per
// wanted entry.

#include "platform/directory_service.h"

namespace kaldrex {

class PosixDirectoryService : public DirectoryService {
 public:
  CurrentPath CurrentDirectory() override;
  std::error_code ChangeDirectory(const std::string& path) override;
  DirectoryListing ListDirectory(const std::string& path,
                                 const std::function<bool(std::string_view)>& wanted) override;
};

}  // namespace kaldrex
