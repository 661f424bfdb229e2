/*
 * Provides openers that go through a FileService, the error codes for FileError, and the
 * replacement of a file's contents. ReplaceFile stages the bytes, sweeps strays, flushes and then
 * commits; a staging or flushing error returns before the commit.
 */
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
  // One static instance, because error codes point to their category and compare it by address.
  static const EnumErrorCategory<FileError> category("file", Describe);
  return category;
}

class ServiceOpener : public FileOpener {
 public:
  // Holds a reference, so the service must outlive the opener.
  explicit ServiceOpener(FileService& files) : Files_(files) {}
  OpenedFile Open(const std::string& name, std::int64_t) override { return Files_.OpenForReading(name); }

 private:
  FileService& Files_;
};

}  // namespace

void FileOpener::OpenTogether(std::span<const ListedName> names, std::span<OpenedFile> opened) {
  // The shorter span sets the limit; files are opened one after another.
  for (std::size_t at = 0; at < names.size() && at < opened.size(); ++at)
    opened[at] = Open(*names[at].Name, names[at].ListedSize);
}

std::unique_ptr<FileOpener> FileService::OpenerForThread(std::size_t) { return OpenerThrough(*this); }

std::unique_ptr<FileOpener> OpenerThrough(FileService& files) { return std::make_unique<ServiceOpener>(files); }

std::error_code MakeError(FileError error) { return Category().Make(error); }

std::error_code ReplaceFile(FileService& files, const std::string& name, std::string_view bytes) {
  const Staging staged = files.Stage(name, bytes, name);
  if (staged.Error) return staged.Error;
  const std::string targets[] = {name};
  files.SweepStrays(targets, nullptr);
  if (const std::error_code error = files.Flush(*staged.File)) return error;
  // Held in a local so that it lasts until Commit has returned.
  const std::unique_ptr<SignalHold> held = files.HoldEndingSignals();
  return files.Commit(*staged.File);
}

}  // namespace kaldrex
