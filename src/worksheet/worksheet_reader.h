#pragma once
// Reads the description of one worksheet after another: the text of the first
// label stored in the file (see worksheet_walk.h), or a single blank when it
// has none. One reader keeps one buffer for a whole run of files.
//
// Failures end the run through RaiseRuntimeError, with a detail line
// "Worksheet: <name on disk>" (unprintable bytes escaped):
//  - the file cannot be opened, or turns out at a read to be no regular
//    file: the DOS code of the cause (dos_error_codes.h), at
//    kSiteWorksheetOpen;
//  - the bytes run out before the walk is done, or a read fails:
//    kErrorReadPastEnd (100), at kSiteWorksheetRead. A failed read is reported
//    like a short file: either way the worksheet cannot be walked to its end.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file_service.h"
#include "platform/runtime_error.h"
#include "worksheet/byte_reader.h"

namespace kaldrex {

// Subsystem 2, the worksheet reader: opening a worksheet, reading past its end.
inline constexpr FailureSite kSiteWorksheetOpen{0x0002, 0x0001};
inline constexpr FailureSite kSiteWorksheetRead{0x0002, 0x0002};

// For one thread: files are opened through a FileOpener of the thread's own,
// made at the first file.
class WorksheetReader {
 public:
  // files: about how many it will read (see FileService::OpenerForThread).
  explicit WorksheetReader(FileService& files, std::size_t files_to_read = 1)
      : Files_(files), FilesToRead_(files_to_read) {}

  // Tells the worksheets to be read next, in the order they will be: the
  // opener opens as many of them together now as it opens better so (see
  // FileOpener::Together), and ReadDescription takes them in turn. A
  // failure to open one is told when it is read, as if opened then. Returns
  // how many were opened ahead: none when the opener opens one at a time.
  std::size_t OpenAhead(std::span<const ListedName> next);

  // The description of the worksheet opened by name, which the directory
  // listing saw as a regular file of listed_size bytes (see
  // FileOpener::Open). One found to be no regular file after all fails as
  // one refused at its opening does.
  std::string ReadDescription(const std::string& name, std::int64_t listed_size);

 private:
  FileOpener& Opener();

  FileService& Files_;
  std::size_t FilesToRead_;
  std::unique_ptr<FileOpener> Opener_;
  std::optional<ByteReader> Reader_;  // made at the first file
  // Opened ahead: the names and what opening them gave, taken from Next_ on.
  std::vector<std::string> AheadNames_;
  std::vector<OpenedFile> Ahead_;
  std::size_t Next_ = 0;
};

// The detail line of a failure report for the worksheet opened as name.
std::string WorksheetFailureDetail(const std::string& name);

}  // namespace kaldrex
