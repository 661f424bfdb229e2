#include "worksheet/description_extraction.h"

#include "platform/runtime_error.h"
#include "worksheet/byte_reader.h"
#include "worksheet/dos_error_codes.h"
#include "platform/printable_name.h"
#include "worksheet/worksheet_walk.h"

namespace kaldrex {

namespace {

std::string ReadDescription(FileService& files, const std::string& name) {
  std::error_code error;
  const std::unique_ptr<InputFile> file = files.OpenForReading(name, error);
  if (!file) {
    // A service that fails without saying why still must not look like success.
    const int code = error ? DosErrorCode(error) : kDosGeneralFailure;
    RaiseRuntimeError(code, kSiteWorksheetOpen, WorksheetFailureDetail(name));
  }
  ByteReader reader(*file);
  try {
    std::string text = ReadFirstLabelText(reader);
    if (text.empty()) text.assign(1, ' ');
    return text;
  } catch (const ByteReadFailure&) {
    RaiseRuntimeError(kErrorReadPastEnd, kSiteWorksheetRead, WorksheetFailureDetail(name));
  }
}

}  // namespace

std::string WorksheetFailureDetail(const std::string& name) { return "Worksheet: " + PrintableName(name); }

std::size_t ExtractDescriptions(FileService& files, std::vector<WorksheetEntry>& table) {
  std::size_t read = 0;
  for (WorksheetEntry& entry : table) {
    if (!entry.IsNew) continue;
    entry.Description = ReadDescription(files, entry.RealName.empty() ? entry.Name : entry.RealName);
    ++read;
  }
  return read;
}

}  // namespace kaldrex
