#pragma once
// Reads the description of a file of any format of the worksheet family, for
// the modes that look at whole archives. Unlike WorksheetReader (the
// catalogue's own walk of .WK1 files), it never ends the run: every file,
// whatever it holds, gives a reading with its format and an outcome.
//
// The format comes from the file's first record (worksheet_format.h); a
// record-stream format is then walked by its own rules (record_rules.h) to
// its first label that counts, in the file's own order. (The Quattro formats
// store cells column by column, the others row by row, so the same sheet can
// give a different first label in each.) A WK1 file is walked exactly as the
// catalogue walks it, and gives the same description, but for a password
// record, which ends the walk with kPasswordProtected.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/file_service.h"
#include "worksheet/byte_reader.h"
#include "worksheet/worksheet_format.h"

namespace kaldrex {

enum class ReadOutcome {
  kRead,                 // the description was read (it may be empty: no label)
  kNotRecordStream,      // an OLE compound file
  kFormattingCompanion,  // an FM3 file: formats for a worksheet beside it
  kPasswordProtected,    // a password record before the first label
  kUnknownFormat,        // the first record is none of the family's
  kEndsTooSoon,          // the file ended before the walk was done
  kReadFailed,           // a read failed (Error says why)
  kOpenFailed,           // the file could not be opened (Error says why)
};

// Whether the outcome is a worksheet that should have been read and was not:
// a failed open or read, a stream that ends too soon, and a file with a
// family name whose content is no format of the family. OLE files,
// companions and password-protected sheets are what they are, not failures.
bool CountsAsFailure(ReadOutcome outcome);

// The plain reason for listings, such as "ends too soon"; empty for kRead.
std::string_view OutcomeText(ReadOutcome outcome);

struct ArchiveReading {
  // From the content; kUnknown when the file cannot be opened or ends inside
  // its first record header.
  WorksheetFormat Format = WorksheetFormat::kUnknown;
  ReadOutcome Outcome = ReadOutcome::kRead;
  std::error_code Error;  // the system's reason for kOpenFailed and kReadFailed
  // The first label's text as UTF-8 (label_description.h): at most 50
  // characters, trailing blanks trimmed, CR, LF and Ctrl-Z as blanks; empty
  // when there is no label, or the outcome is not kRead. The CP437 form for
  // the screen and the list file is Utf8ToCp437(Description).
  std::string Description;
};

class ArchiveReader {  // one per thread: it keeps its buffer for a run of files
 public:
  explicit ArchiveReader(FileService& files) : Files_(files) {}

  // The file opened by name through the file service. Never throws for what
  // the file holds, never raises a run-time error.
  ArchiveReading Read(const std::string& name);

 private:
  FileService& Files_;
  std::optional<ByteReader> Reader_;  // made at the first file
};

}  // namespace kaldrex
