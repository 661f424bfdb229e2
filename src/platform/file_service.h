#pragma once
// Files as the program core sees them: read a worksheet as a stream of bytes,
// read a whole text file, and replace a file atomically. Names are relative to
// the current directory unless absolute.

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kaldrex {

struct ReadResult {
  std::size_t Count = 0;  // bytes read; 0 at the end of the file
  std::error_code Error;  // set when the read failed (Count is then 0)
};

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to size bytes into buffer.
  [[nodiscard]] virtual ReadResult Read(char* buffer, std::size_t size) = 0;
};

struct OpenedFile {
  std::unique_ptr<InputFile> File;  // null when Error is set
  std::error_code Error;
};

// One file for ReplaceFiles: its name, and what makes its new bytes, called
// when they are to be written, so that the bytes of only one file need be
// held at a time. It may be called again, and gives the same bytes each time.
struct FileReplacement {
  std::string Name;
  std::function<std::string()> Bytes;
};

struct FileContents {
  std::string Bytes;
  std::error_code Error;  // set when the file could not be opened or read
};

// Failures of files that the system does not name itself.
enum class FileError {
  kNotRegularFile = 1,  // a FIFO, device, socket or directory where a file's contents were wanted
  kNoReaderOnPipe,      // a FIFO opened for writing that nothing reads from
};
const std::error_category& FileCategory();
std::error_code MakeError(FileError error);

class FileService {
 public:
  virtual ~FileService() = default;
  // Never waits on a FIFO or device: their reads fail or end at once.
  [[nodiscard]] virtual OpenedFile OpenForReading(const std::string& name) = 0;
  // The contents of a regular file; anything else is kNotRegularFile, found
  // without waiting on it.
  [[nodiscard]] virtual FileContents ReadWholeFile(const std::string& name) = 0;
  // Writes bytes to a temporary file beside name and renames it over name, so
  // a failure leaves the previous file whole and no temporary file behind.
  // The new file keeps the permissions of the one it replaces when that one
  // could be read, and has the usual ones (0666 less the umask) otherwise.
  [[nodiscard]] virtual std::error_code ReplaceFile(const std::string& name, std::string_view bytes) = 0;
  // Replaces each file as ReplaceFile does, one after the other in the order
  // given, up to the first that fails, whose error is returned: the files
  // before it are replaced, it and those after it stay as they were. A
  // service may write them all before it names any, so their writes to disk
  // overlap; this one replaces them one at a time. hidden_names, when given,
  // are the names beginning with a dot of a listing of the current directory
  // made since the service was made: the temporary files that earlier runs
  // left there (see PosixFileService) can only be among them.
  [[nodiscard]] virtual std::error_code ReplaceFiles(std::span<const FileReplacement> replacements,
                                                     const std::vector<std::string>* hidden_names = nullptr) {
    static_cast<void>(hidden_names);  // ReplaceFile looks for itself
    for (const FileReplacement& replacement : replacements) {
      if (const std::error_code error = ReplaceFile(replacement.Name, replacement.Bytes())) return error;
    }
    return {};
  }
};

}  // namespace kaldrex
