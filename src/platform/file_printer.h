#pragma once
// A printer that appends every report to one file, opened (and created when
// missing) at start-up and kept open for the run. The file may be a pipe to
// another program (--printer >(lpr)): opening one that nothing reads from
// fails at once instead of waiting, and a reader that goes away is a failed
// job, not the end of the program, and so is a write error that the file
// system reports only when the file is closed. A terminal gets the report's characters as
// it shows them, never its bytes raw.

#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "platform/printer.h"

namespace kaldrex {

class FilePrinter;

struct FilePrinterOpening {
  std::unique_ptr<FilePrinter> Printer;  // null when the file could not be opened
  std::error_code Error;                 // why, when it could not
};

class FilePrinter : public Printer {
 public:
  static FilePrinterOpening Open(const std::string& path);

  FilePrinter(const FilePrinter&) = delete;
  FilePrinter& operator=(const FilePrinter&) = delete;
  ~FilePrinter() override;

  PrintResult Print(std::string_view report) override;

 private:
  FilePrinter(int fd, std::string path, bool terminal) : Fd_(fd), Path_(std::move(path)), Terminal_(terminal) {}

  int Fd_;
  std::string Path_;
  bool Terminal_;
};

}  // namespace kaldrex
