#include "platform/file_service.h"

#include "platform/enum_error_category.h"

namespace kaldrex {

namespace {

const char* Describe(FileError error) {
  switch (error) {
    case FileError::kNotRegularFile:
      return "not a regular file";
    case FileError::kNoReaderOnPipe:
      return "it is a pipe that no program reads from";
  }
  return "file error";
}

const EnumErrorCategory<FileError>& Category() {
  static const EnumErrorCategory<FileError> category("file", Describe);
  return category;
}

}  // namespace

std::error_code MakeError(FileError error) { return Category().Make(error); }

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
