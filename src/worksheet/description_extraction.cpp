#include "worksheet/description_extraction.h"

#include <optional>

#include "platform/runtime_error.h"
#include "worksheet/byte_reader.h"
#include "worksheet/dos_error_codes.h"
#include "platform/printable_name.h"
#include "worksheet/worksheet_walk.h"

namespace kaldrex {

namespace {

// Reads one worksheet after another through one reader, so its buffer is
// made once for the whole table rather than once a file.
class DescriptionReader {
 public:
  explicit DescriptionReader(FileService& files) : files_(files) {}

  std::string Read(const std::string& name) {
    std::error_code error;
    const std::unique_ptr<InputFile> file = files_.OpenForReading(name, error);
    if (!file) {
      // A service that fails without saying why still must not look like success.
      const int code = error ? DosErrorCode(error) : kDosGeneralFailure;
      RaiseRuntimeError(code, kSiteWorksheetOpen, WorksheetFailureDetail(name));
    }
    if (reader_) {
      reader_->Restart(*file);
    } else {
      reader_.emplace(*file);
    }
    try {
      std::string text = ReadFirstLabelText(*reader_);
      if (text.empty()) text.assign(1, ' ');
      return text;
    } catch (const ByteReadFailure&) {
      RaiseRuntimeError(kErrorReadPastEnd, kSiteWorksheetRead, WorksheetFailureDetail(name));
    }
  }

 private:
  FileService& files_;
  std::optional<ByteReader> reader_;  // made at the first file
};

}  // namespace

std::string WorksheetFailureDetail(const std::string& name) { return "Worksheet: " + PrintableName(name); }

std::size_t ExtractDescriptions(FileService& files, std::vector<WorksheetEntry>& table) {
  std::size_t read = 0;
  DescriptionReader reader(files);
  for (WorksheetEntry& entry : table) {
    if (!entry.IsNew) continue;
    entry.Description = reader.Read(entry.RealName.empty() ? entry.Name : entry.RealName);
    ++read;
  }
  return read;
}

}  // namespace kaldrex
