#include "worksheet/worksheet_reader.h"

#include "platform/runtime_error.h"
#include "text/printable_name.h"
#include "worksheet/dos_error_codes.h"
#include "worksheet/worksheet_walk.h"

namespace kaldrex {

std::string WorksheetReader::ReadDescription(const std::string& name, std::int64_t listed_size) {
  if (!Opener_) Opener_ = Files_.OpenerForThread();
  OpenedFile opened = Opener_->Open(name, listed_size);
  if (opened.Error || !opened.File) {
    // A service that fails without saying why still must not look like success.
    const int code = opened.Error ? DosErrorCode(opened.Error) : kDosGeneralFailure;
    RaiseRuntimeError({code, kSiteWorksheetOpen, WorksheetFailureDetail(name), name, opened.Error});
  }
  InputFile& file = *opened.File;
  if (Reader_) {
    Reader_->Restart(file);
  } else {
    Reader_.emplace(file);
  }
  try {
    std::string text = ReadFirstLabelText(*Reader_);
    if (text.empty()) text.assign(1, ' ');
    return text;
  } catch (const ByteReadFailure& failure) {
    if (failure.Error == MakeError(FileError::kNotRegularFile))
      RaiseRuntimeError(
          {DosErrorCode(failure.Error), kSiteWorksheetOpen, WorksheetFailureDetail(name), name, failure.Error});
    RaiseRuntimeError({kErrorReadPastEnd, kSiteWorksheetRead, WorksheetFailureDetail(name), name, failure.Error});
  }
}

std::string WorksheetFailureDetail(const std::string& name) { return "Worksheet: " + PrintableName(name); }

}  // namespace kaldrex
