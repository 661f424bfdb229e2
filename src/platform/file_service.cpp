#include "platform/file_service.h"

namespace kaldrex {

namespace {

class FileErrorCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "file"; }
  std::string message(int condition) const override {
    switch (static_cast<FileError>(condition)) {
      case FileError::kNotRegularFile:
        return "not a regular file";
      case FileError::kNoReaderOnPipe:
        return "it is a pipe that no program reads from";
    }
    return "file error";
  }
};

}  // namespace

const std::error_category& FileCategory() {
  static const FileErrorCategory category;
  return category;
}

std::error_code MakeError(FileError error) { return {static_cast<int>(error), FileCategory()}; }

}  // namespace kaldrex
