#pragma once
// FileService on POSIX files.

#include "platform/file_service.h"

namespace kaldrex {

class PosixFileService : public FileService {
 public:
  OpenedFile OpenForReading(const std::string& name) override;
  FileContents ReadWholeFile(const std::string& name) override;
  std::error_code ReplaceFile(const std::string& name, std::string_view bytes) override;
};

}  // namespace kaldrex
