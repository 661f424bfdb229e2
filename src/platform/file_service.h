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

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to size bytes into buffer; returns how many, 0 at the end of the
  // file. A failure sets error and returns 0.
  virtual std::size_t Read(char* buffer, std::size_t size, std::error_code& error) = 0;
};

struct FileContents {
  std::string Bytes;
  std::error_code Error;  // set when the file could not be opened or read
};

class FileService {
 public:
  virtual ~FileService() = default;
  // nullptr and error set when the file cannot be opened.
  virtual std::unique_ptr<InputFile> OpenForReading(const std::string& name, std::error_code& error) = 0;
  virtual FileContents ReadWholeFile(const std::string& name) = 0;
  // Writes bytes to a temporary file beside name and renames it over name, so
  // a failure leaves the previous file whole.
  virtual std::error_code ReplaceFile(const std::string& name, std::string_view bytes) = 0;
};

}  // namespace kaldrex
