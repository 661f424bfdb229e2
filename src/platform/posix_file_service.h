#pragma once
// FileService on POSIX files.

#include <ctime>

#include "platform/file_service.h"

namespace kaldrex {

class PosixFileService : public FileService {
 public:
  // How ReplaceFile makes its temporary file. kUnnamedWhereSupported writes a
  // file without a name (O_TMPFILE) and names it only once it is complete, so
  // no kill leaves a temporary file behind; where the file system cannot, it
  // falls back to kNamed: a hidden ".<name>.<number>.tmp" beside the target,
  // removed on every failure, with the catchable signals that end a process
  // held back while it exists.
  enum class Temporaries { kUnnamedWhereSupported, kNamed };

  // The service of one run: temporary files of a replaced file's pattern that
  // are older than this are what killed runs left, and go at the next
  // successful ReplaceFile in their directory.
  explicit PosixFileService(Temporaries temporaries = Temporaries::kUnnamedWhereSupported);

  OpenedFile OpenForReading(const std::string& name) override;
  FileContents ReadWholeFile(const std::string& name) override;
  std::error_code ReplaceFile(const std::string& name, std::string_view bytes) override;
  // Writes every file before it names the first, so their writes to disk and
  // the sweep for stray temporaries overlap. With hidden_names, strays in the
  // current directory are looked for among those names alone: in a large
  // directory, reading it again is what costs.
  std::error_code ReplaceFiles(std::span<const FileReplacement> replacements,
                               const std::vector<std::string>* hidden_names = nullptr) override;

 private:
  Temporaries Temporaries_;
  timespec RunStart_{};
};

}  // namespace kaldrex
