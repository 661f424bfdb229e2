/*
 * Runs the catalogue's update and its printed report without a screen, turning each outcome into
 * an exit status and, for a failure, a message on the error stream. An update goes through
 * UpdateDirectory, with hooks that report waiting and locking, and its end is then mapped to a
 * status. A report is read from the list file and passed sheet by sheet to a file descriptor, for
 * one directory or for each directory of a tree walk that has a list. The recursive report notes
 * trouble in a subdirectory and carries on, but stops when its output fails.
 */
#include "app/batch_mode.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "app/catalogue_directory.h"
#include "app/directory_update.h"
#include "app/tree_walk.h"
#include "app/update_steps.h"
#include "browser/catalogue_report.h"
#include "catalogue/catalogue_files.h"
#include "catalogue/catalogue_listing.h"
#include "catalogue/list_file.h"
#include "catalogue/name_map.h"
#include "platform/cancel_token.h"
#include "platform/exit_status.h"
#include "platform/write_all.h"
#include "text/grouped_digits.h"
#include "text/printable_name.h"
#include "text/screen_safe_text.h"

namespace kaldrex {

namespace {

// What parts two sheets of the report on a terminal: a rule as wide as the
// report's own, of CP437's thin line.
constexpr char kSheetRule = '\xC4';

// A sheet (CR LF line ends) without the empty lines that pad it to its length.
std::string_view WithoutBlankLinesAtTheEnd(std::string_view sheet) {
  // Two line ends in a row mean that the last line is empty. Taking off one at a time leaves the
  // last written line its own CR LF: "Total" with three line ends keeps one.
  constexpr std::string_view kEmptyLine = "\r\n\r\n";
  while (sheet.ends_with(kEmptyLine)) sheet.remove_suffix(2);
  return sheet;
}

// What err is told when the update's files could not be written.
void ReportNotWritten(const UpdateSummary& summary, const std::string& directory, std::ostream& err) {
  // Tells which of the two files stopped the write, since that decides what the user still has on
  // disk. The caller prints nothing more and returns the trouble status.
  switch (summary.WriteStop) {
    case CatalogueWriteStop::kNone:
      return;
    case CatalogueWriteStop::kNamesFile:
      err << "kaldrex: " << kNameMapFileName << " could not be written in " << directory << ": "
          << summary.WriteError.message() << "; " << kListFileName << " is left as it was\n";
      return;
    case CatalogueWriteStop::kListFile:
      err << "kaldrex: " << kListFileName << " could not be written in " << directory << ": "
          << summary.WriteError.message() << "\n";
      return;
    case CatalogueWriteStop::kListChanged:
      err << "kaldrex: " << kListFileName << " in " << directory
          << " was changed while the update ran; nothing was written\n";
      return;
  }
}

// RunBatchUpdate but for a stop, which this lets out as Cancelled.
int UpdateOnce(Services& services, RunState& state, bool complete, const BatchOutput& output) {
  std::ostream& err = output.Err;
  ProgressLine* const progress = output.Progress;
  state.Mode = complete ? UpdateMode::kComplete : UpdateMode::kIncremental;
  DirectoryUpdateHooks hooks;
  hooks.Waiting = [&](const std::string& directory) {
    err << "kaldrex: waiting for another update of " << directory << "\n";
  };
  hooks.Unlocked = [&](const std::string& directory, const std::error_code& why) {
    err << "kaldrex: cannot lock " << kLockFileName << " in " << directory << ": " << why.message()
        << "; updating without a lock\n";
  };
  hooks.Progress = progress;
  // The progress line shares the terminal with the messages, so it is wiped once the reading is
  // over and before any result is printed. Progress may be null, when none is shown.
  hooks.ReadingOver = [progress] {
    if (progress != nullptr) progress->Clear();
  };
  // The token is passed by address so that a stop requested during the update is seen; the
  // Cancelled it may raise passes through here to RunBatchUpdate.
  const DirectoryUpdate update = UpdateDirectory(services, state, hooks, &state.Cancel);
  const std::string& directory = update.Printable;
  // Ends that leave nothing to sum up return from their case. The first two go on below the
  // switch, unless a stop was requested, which takes precedence over both the summary and the
  // report of a failed write.
  switch (update.End) {
    case DirectoryUpdateEnd::kUpdated:
    case DirectoryUpdateEnd::kNotWritten:
      // Asked for once the files were being written: they were, and the run ends all the same.
      if (state.Cancel.Requested()) return kExitStatusBreak;
      break;
    case DirectoryUpdateEnd::kBusy:
      err << "kaldrex: another update of " << directory << " is running\n";
      return kExitTrouble;
    case DirectoryUpdateEnd::kListUnreadable:
      err << "kaldrex: cannot read " << kListFileName << " in " << directory << ": " << update.Error.message()
          << "; the list is left as it was (--update --complete builds it anew)\n";
      return kExitTrouble;
    case DirectoryUpdateEnd::kNamesUnreadable:
      err << "kaldrex: cannot read " << kNameMapFileName << " in " << directory << ": " << update.Error.message()
          << "; nothing was updated (--update --complete rebuilds it)\n";
      return kExitTrouble;
    case DirectoryUpdateEnd::kDirectoryUnreadable:
      err << "kaldrex: cannot read directory " << directory << ": " << update.Error.message() << "\n";
      return kExitUsage;
    case DirectoryUpdateEnd::kNoWorksheets:
      err << "kaldrex: no worksheet files (*.WK1) found in " << directory << "\n";
      return kExitTrouble;
  }
  if (update.End == DirectoryUpdateEnd::kNotWritten) {
    ReportNotWritten(update.Summary, directory, err);
    return kExitTrouble;
  }
  output.Out << SummaryLine(update.Summary, output.OutIsTerminal) << "\n";
  return 0;
}

// Writes the report of the list read to out_fd; the output's error, if any.
std::error_code WriteReport(const ListingRead& read, ReportForm form, int out_fd) {
  // The callback returns nothing and so cannot end the report early. It keeps the first error
  // instead and lets the remaining sheets pass unwritten, so later writes neither follow a gap nor
  // hide the cause.
  std::error_code output_error;
  bool first_sheet = true;
  WriteCatalogueReport(read.Listing, [&](std::string_view sheet) {
    if (output_error) return;
    // The printer's form goes out untouched, with its blank padding and without rules, because the
    // padding is what fills each sheet to its length.
    if (form == ReportForm::kPrinterBytes) {
      output_error = WriteAll(out_fd, sheet);
      return;
    }
    // The rule goes before each sheet but the first, so none trails the report. It is put in as a
    // CP437 byte, ahead of ScreenSafeText, which converts it along with the sheet's text.
    std::string text = first_sheet ? std::string() : std::string(kReportRuleLength, kSheetRule) + "\r\n";
    text += WithoutBlankLinesAtTheEnd(sheet);
    first_sheet = false;
    output_error = WriteAll(out_fd, ScreenSafeText(text, form == ReportForm::kScreenUtf8));
  });
  return output_error;
}

}  // namespace

std::string SummaryLine(const UpdateSummary& summary, bool grouped) {
  const auto number = [grouped](std::size_t value) { return grouped ? GroupedDigits(value) : std::to_string(value); };
  // Only exactly one worksheet takes the singular: 0 gives "0 worksheets: 0 read, 0 kept, 0
  // dropped".
  return number(summary.Worksheets) + (summary.Worksheets == 1 ? " worksheet: " : " worksheets: ") +
         number(summary.Read) + " read, " + number(summary.Kept) + " kept, " + number(summary.Dropped) + " dropped";
}

// Only Cancelled is caught here; any other exception, such as that for a worksheet that cannot be
// read, goes on to the caller.
int RunBatchUpdate(Services& services, RunState& state, bool complete, const BatchOutput& output) {
  try {
    return UpdateOnce(services, state, complete, output);
  } catch (const Cancelled&) {
    return kExitStatusBreak;  // nothing was written, no temporary is left, the lock is free
  }
}

int ReportOutputFailure(const std::error_code& error, std::ostream& err) {
  err << "kaldrex: cannot write to standard output: " << error.message() << "\n";
  return kExitTrouble;
}

int RunBatchReport(FileService& files, DirectoryService& directories, std::string_view named_dir, ReportForm form,
                   int out_fd, std::ostream& err) {
  const ListingRead read = ReadListing(files);
  // A missing list is tested first, because it would also satisfy the general error test below and
  // lose its own wording. Both checks come before any output, so a failed read leaves out_fd
  // without a byte.
  if (read.Error == std::errc::no_such_file_or_directory) {
    err << "kaldrex: no list file " << kListFileName << " in " << LocateCatalogue(directories, named_dir).Printable
        << "\n";
    return kExitTrouble;
  }
  if (read.Error) {
    err << "kaldrex: cannot read " << kListFileName << " in " << LocateCatalogue(directories, named_dir).Printable
        << ": " << read.Error.message() << "\n";
    return kExitTrouble;
  }
  const std::error_code output_error = WriteReport(read, form, out_fd);
  return output_error ? ReportOutputFailure(output_error, err) : 0;
}

int RunRecursiveReport(DirectoryTree& tree, const std::string& named_dir, ReportForm form, int out_fd,
                       std::ostream& err) {
  OpenedTree opened = tree.OpenCurrentDirectory();
  if (opened.Error) {
    err << "kaldrex: cannot read directory " << PrintableName(named_dir) << ": " << opened.Error.message() << "\n";
    return kExitUsage;
  }
  bool trouble = false;
  bool any_list = false;
  // The walk takes over the opened root, so opened.Root must not be used from here on.
  TreeWalk walk(std::move(opened.Root));
  while (std::optional<WalkStep> step = walk.Next()) {
    const std::string path = PrintableName(WalkPath(named_dir, step->RelativePath));
    if (step->Listing.Error) {
      err << "kaldrex: cannot read directory " << path << ": " << step->Listing.Error.message() << "\n";
      // An empty relative path is the root itself: without it there is nothing to walk, and the
      // status is the one for an unreadable directory. A subdirectory that cannot be read only
      // marks the run as troubled.
      if (step->RelativePath.empty()) return kExitUsage;
      trouble = true;
      continue;
    }
    const bool has_list = std::any_of(step->Listing.Entries.begin(), step->Listing.Entries.end(),
                                      [](const WalkEntry& entry) { return entry.Name == kListFileName; });
    if (!has_list) continue;
    // Set before the list is read, so that a list which exists but cannot be read is not also
    // reported as missing at the end.
    any_list = true;
    const ListingRead read = ReadListing(step->Directory->Files());
    if (read.Error) {
      err << "kaldrex: cannot read " << kListFileName << " in " << path << ": " << read.Error.message() << "\n";
      trouble = true;
      continue;
    }
    // A failed output ends the walk at once, unlike a failed read, since the reports still to come
    // would go to the same descriptor.
    if (const std::error_code output_error = WriteReport(read, form, out_fd))
      return ReportOutputFailure(output_error, err);
  }
  if (!any_list) {
    err << "kaldrex: no list file " << kListFileName << " in " << PrintableName(named_dir) << " or below\n";
    return kExitTrouble;
  }
  // Reached when at least one list was found; an earlier unreadable list or subdirectory still
  // turns the status to trouble, although the other reports were written.
  return trouble ? kExitTrouble : 0;
}

}  // namespace kaldrex
