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

namespace kaldrex {

std::error_code ReplaceFile(FileService& files, const std::string& name, std::string_view bytes) {
  const Staging staged = files.Stage(name, bytes, name);
  if (staged.Error) return staged.Error;
  const std::string targets[] = {name};
  files.SweepStrays(targets, nullptr);
  if (const std::error_code error = files.Flush(*staged.File)) return error;
  const std::unique_ptr<SignalHold> held = files.HoldEndingSignals();
  return files.Commit(*staged.File);
}

}  // namespace kaldrex
