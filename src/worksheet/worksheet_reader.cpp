/*
 * Turns one worksheet after another into its catalogue description. OpenAhead may open a batch,
 * keeping names and results in step by index. ReadDescription takes them in that order, opens a
 * file alone when nothing waits for it, and runs the label walk with one ByteReader kept between
 * calls. A failed open or read leaves through RaiseRuntimeError, while a label without text comes
 * back as one blank.
 */
#include "worksheet/worksheet_reader.h"

#include <algorithm>

#include "platform/runtime_error.h"
#include "text/printable_name.h"
#include "worksheet/dos_error_codes.h"
#include "worksheet/worksheet_walk.h"

namespace kaldrex {

FileOpener& WorksheetReader::Opener() {
  if (!Opener_) Opener_ = Files_.OpenerForThread(FilesToRead_);
  return *Opener_;
}

std::size_t WorksheetReader::OpenAhead(std::span<const ListedName> next) {
  AheadNames_.clear();
  Ahead_.clear();
  Next_ = 0;
  const std::size_t together = std::min(Opener().Together(), next.size());
  // Below two there is no batch: the lists stay empty, and each file is opened on its own turn.
  if (together <= 1) return 0;
  for (std::size_t at = 0; at < together; ++at) AheadNames_.push_back(*next[at].Name);
  Ahead_.resize(together);
  Opener().OpenTogether(next.first(together), Ahead_);
  return together;
}

std::string WorksheetReader::ReadDescription(const std::string& name, std::int64_t listed_size) {
  OpenedFile opened;
  // After a mismatch Ahead_ is empty but AheadNames_ is not, so the size of Ahead_ must be tested
  // before the name.
  if (Next_ < Ahead_.size() && AheadNames_[Next_] == name) {
    opened = std::move(Ahead_[Next_++]);
  } else {
    // Not the one opened next after all (its reader left, say): none of those is.
    Ahead_.clear();
    Next_ = 0;
  }
  // Not opened ahead, or left for its turn.
  if (!opened.File && !opened.Error) opened = Opener().Open(name, listed_size);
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
