#pragma once
// Files as the program core sees them: read a worksheet as a stream of bytes,
// read a whole text file, and replace a file atomically. Names are relative to
// the current directory unless absolute.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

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

struct FileContents {
  std::string Bytes;
  std::error_code Error;  // set when the file could not be opened or read
};

class FileService {
 public:
  virtual ~FileService() = default;
  [[nodiscard]] virtual OpenedFile OpenForReading(const std::string& name) = 0;
  [[nodiscard]] virtual FileContents ReadWholeFile(const std::string& name) = 0;
  // Writes bytes to a temporary file beside name and renames it over name, so
  // a failure leaves the previous file whole.
  [[nodiscard]] virtual std::error_code ReplaceFile(const std::string& name, std::string_view bytes) = 0;
};

}  // namespace kaldrex
