#pragma once
// DirectoryService on POSIX directories: one readdir pass, an fstatat per
// wanted entry.

#include "platform/directory_service.h"

namespace kaldrex {

class PosixDirectoryService : public DirectoryService {
 public:
  std::string CurrentDirectory() override;
  std::error_code ChangeDirectory(const std::string& path) override;
  std::vector<DirectoryEntry> ListDirectory(const std::string& path,
                                            const std::function<bool(std::string_view)>& wanted,
                                            std::error_code& error) override;
};

}  // namespace kaldrex
