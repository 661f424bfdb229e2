/*
 * Updates the catalogues of a directory tree and reduces the results to messages, a summary line
 * and an exit status. UpdateTree takes directories from the walk one by one and submits jobs for
 * them: the work part runs the one-directory update and fills a DirectoryOutcome, the deliver part
 * prints that outcome and adds it to the totals. Work leaves its results and messages in its own
 * outcome, so the totals and the error stream are left to deliver and the submitting loop. A stop
 * unwinds to RunRecursiveUpdate, which turns it into the break status.
 */
#include "app/recursive_update.h"

#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "app/directory_update.h"
#include "app/ordered_jobs.h"
#include "app/tree_jobs.h"
#include "app/tree_walk.h"
#include "catalogue/catalogue_files.h"
#include "catalogue/directory_scan.h"
#include "catalogue/list_file.h"
#include "catalogue/name_map.h"
#include "catalogue/name_pattern.h"
#include "platform/exit_status.h"
#include "platform/printer.h"
#include "text/grouped_digits.h"
#include "text/printable_name.h"
#include "worksheet/archive_reader.h"
#include "worksheet/worksheet_reader.h"

namespace kaldrex {

namespace {

// Counts from the walk's listing alone, without opening a file. Names that start with a dot are
// left out even when they match the pattern.
std::size_t WorksheetsListed(const WalkListing& listing) {
  std::size_t count = 0;
  for (const WalkEntry& entry : listing.Entries)
    if (entry.Kind == WalkEntryKind::kRegularFile && !entry.Name.starts_with('.') &&
        MatchesNamePattern(kWorksheetPattern, entry.Name))
      ++count;
  return count;
}

// Why a worksheet stopped an update, in the words of the export's errors,
// with the code a one-directory update would have ended with.
std::string WorksheetFailure(const RuntimeError& failure) {
  std::string why;
  if (failure.Site.Segment == kSiteWorksheetOpen.Segment && failure.Site.Offset == kSiteWorksheetOpen.Offset) {
    why = OutcomeText(ReadOutcome::kOpenFailed);
  } else {
    // An error without a cause from the system is told as a worksheet that ends too soon; one with
    // a cause is a failed read.
    why = OutcomeText(failure.Cause ? ReadOutcome::kReadFailed : ReadOutcome::kEndsTooSoon);
  }
  if (failure.Cause) why += ": " + failure.Cause.message();
  return PrintableName(failure.Subject) + ": " + why + " (run-time error " + std::to_string(failure.Code) + ")";
}

// Why a directory was left as it was, or empty when it was not.
std::string Failure(const DirectoryUpdate& update) {
  // Only kNotWritten leaves this switch without a text; the second one then tells from WriteStop
  // which write was stopped.
  switch (update.End) {
    case DirectoryUpdateEnd::kUpdated:
    case DirectoryUpdateEnd::kNoWorksheets:
      return {};
    case DirectoryUpdateEnd::kBusy:
      return "another update of it is running";
    case DirectoryUpdateEnd::kListUnreadable:
      return "cannot read " + std::string(kListFileName) + ": " + update.Error.message() +
             " (--update --complete builds it anew)";
    case DirectoryUpdateEnd::kNamesUnreadable:
      return "cannot read " + std::string(kNameMapFileName) + ": " + update.Error.message() +
             " (--update --complete rebuilds it)";
    case DirectoryUpdateEnd::kDirectoryUnreadable:
      return "cannot read the directory: " + update.Error.message();
    case DirectoryUpdateEnd::kNotWritten:
      break;
  }
  const UpdateSummary& summary = update.Summary;
  switch (summary.WriteStop) {
    case CatalogueWriteStop::kNamesFile:
      return std::string(kNameMapFileName) + " could not be written: " + summary.WriteError.message();
    case CatalogueWriteStop::kListFile:
      return std::string(kListFileName) + " could not be written: " + summary.WriteError.message();
    case CatalogueWriteStop::kListChanged:
      return std::string(kListFileName) + " was changed while the update ran";
    case CatalogueWriteStop::kNone:
      break;
  }
  return {};
}

// What one directory's update left for the summary and the messages.
struct DirectoryOutcome {
  std::string Path;    // printable, as the messages name it
  std::string Said;    // lines told while it ran, each "kaldrex: ..." and a line end
  std::string Failed;  // why it was left as it was; empty when it was not
  bool Updated = false;
  UpdateSummary Summary;  // when Updated
};

// Tells progress the reads of a directory updated alone, on top of what
// the directories before it read.
class TreeReadProgress : public ReadProgress {
 public:
  TreeReadProgress(ProgressLine& line, std::size_t directories, std::size_t worksheets)
      : Line_(line), Directories_(directories), Worksheets_(worksheets) {}
  void Advance(std::size_t done, std::size_t) override {
    // With 3 directories and 1,200 worksheets before it, a done of 40 shows 3 directories and
    // 1,240 worksheets. The directory in hand is not counted yet, and its own total is ignored.
    Line_.Show(TreeProgressText(Directories_, Worksheets_ + done));
  }

 private:
  ProgressLine& Line_;
  std::size_t Directories_;
  std::size_t Worksheets_;
};

struct Totals {
  std::size_t Updated = 0;
  std::size_t Failed = 0;
  std::size_t Worksheets = 0;
  std::size_t Read = 0;
  std::size_t Kept = 0;
  std::size_t Dropped = 0;
};

// A count and its noun, its digits grouped for the progress line or plain
// for the summary, which scripts read.
std::string Plural(std::size_t count, const char* one, const char* many, bool grouped = false) {
  // Only a count of exactly 1 takes the singular, so 0 gives "0 directories".
  return (grouped ? GroupedDigits(count) : std::to_string(count)) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string TreeProgressText(std::size_t directories, std::size_t worksheets) {
  return "Updating: " + Plural(directories, "directory", "directories", true) + ", " +
         Plural(worksheets, "worksheet", "worksheets", true);
}

namespace {

// RunRecursiveUpdate but for a stop, which this lets out as Cancelled.
int UpdateTree(DirectoryTree& tree, DateService& dates, RunState& state, bool complete, const BatchOutput& output) {
  std::ostream& err = output.Err;
  ProgressLine* const progress = output.Progress;
  const CancelToken* const cancel = &state.Cancel;
  OpenedTree opened = tree.OpenCurrentDirectory();
  if (opened.Error) {
    err << "kaldrex: cannot read directory " << PrintableName(state.NamedDir) << ": " << opened.Error.message() << "\n";
    return kExitUsage;
  }
  NoPrinter no_printer;
  Totals totals;
  bool root_unreadable = false;
  std::size_t directories_with_worksheets = 0;
  const auto say = [&](const std::string& lines) {
    if (lines.empty()) return;
    // The line has to go first, or the message would start in the middle of it.
    if (progress != nullptr) progress->Clear();
    err << lines;
  };
  const auto tell_progress = [&] {
    // Failed directories count as dealt with here, but their worksheets are not added.
    if (progress != nullptr) progress->Show(TreeProgressText(totals.Updated + totals.Failed, totals.Worksheets));
  };
  // The one place where the totals change. No lock guards them, so two deliveries must not
  // overlap.
  const auto deliver = [&](const DirectoryOutcome& outcome) {
    say(outcome.Said);
    if (!outcome.Failed.empty()) {
      ++totals.Failed;
      say("kaldrex: " + outcome.Path + ": " + outcome.Failed + "; left as it was\n");
    }
    if (outcome.Updated) {
      ++totals.Updated;
      totals.Worksheets += outcome.Summary.Worksheets;
      totals.Read += outcome.Summary.Read;
      totals.Kept += outcome.Summary.Kept;
      totals.Dropped += outcome.Summary.Dropped;
    }
    tell_progress();
  };

  TreeWalk walk(std::move(opened.Root));
  const unsigned workers = UpdateWorkers(state.Threads);
  // The jobs hold references to locals of this function, so none may still be running once this
  // call has returned.
  RunOrderedJobs(workers, DirectoriesAtOnce(workers), [&](OrderedJobs& jobs) {
    for (;;) {
      // Asked before each step, so that a stop also ends the walk through directories that have no
      // worksheets and start no job.
      ThrowIfCancelled(cancel);
      std::optional<WalkStep> step = walk.Next();
      if (!step) return;
      // Shared by the job's two parts, which may both run after this turn of the loop is over.
      auto outcome = std::make_shared<DirectoryOutcome>();
      outcome->Path = PrintableName(WalkPath(state.NamedDir, step->RelativePath));
      if (step->Listing.Error) {
        // An empty relative path is the start directory itself. Its failure ends the walk with the
        // usage status and is not counted among the failed directories.
        if (step->RelativePath.empty()) {
          root_unreadable = true;
          say("kaldrex: cannot read directory " + outcome->Path + ": " + step->Listing.Error.message() + "\n");
          return;
        }
        outcome->Failed = "cannot read the directory: " + step->Listing.Error.message();
        // No work is left, but the failure still goes in as a job, so that deliver tells and
        // counts it like the others.
        jobs.Submit({[] {}, [outcome, &deliver] { deliver(*outcome); }, false});
        continue;
      }
      const std::size_t worksheets = WorksheetsListed(step->Listing);
      if (worksheets == 0) continue;  // nothing to catalogue: no list, no lock made
      // Counted before the update runs, so a tree in which every update fails is not reported as
      // one without worksheets.
      ++directories_with_worksheets;
      const DirectoryThreads threads = ThreadsForDirectory(worksheets, state.Threads);
      std::shared_ptr<TreeDirectory> directory = std::move(step->Directory);
      std::string named = WalkPath(state.NamedDir, step->RelativePath);
      // What belongs to this turn of the loop is captured by value, the rest by reference. Another
      // local of the loop used in here has to join that list, or the job may read it after it is
      // gone.
      auto work = [&, outcome, directory, named, threads] {
        const std::unique_ptr<DirectoryService> listing = directory->Directories(threads.Threads);
        Services services{directory->Files(), *listing, dates, no_printer};
        // Each job fills a state of its own, so jobs side by side do not write to the caller's.
        // The stop still comes from the caller's token, passed to UpdateDirectory as cancel.
        RunState local;
        local.Mode = complete ? UpdateMode::kComplete : UpdateMode::kIncremental;
        local.Threads = threads.Threads;
        local.NamedDir = named;
        local.UpdateLockPatience = state.UpdateLockPatience;
        // Declared outside the test below because hooks keeps a pointer to it until
        // UpdateDirectory returns.
        std::optional<TreeReadProgress> reads;
        DirectoryUpdateHooks hooks;
        hooks.Waiting = [&](const std::string&) {
          // Kept for deliver rather than written here, as this may run on another thread than the
          // one that owns the terminal line.
          outcome->Said += "kaldrex: " + outcome->Path + ": waiting for another update of it\n";
        };
        hooks.Unlocked = [&](const std::string&, const std::error_code& why) {
          outcome->Said += "kaldrex: " + outcome->Path + ": cannot lock " + std::string(kLockFileName) + ": " +
                           why.message() + "; updating without a lock\n";
        };
        // Only a directory updated alone runs on the thread that owns the line.
        if (threads.Alone && progress != nullptr) {
          reads.emplace(*progress, totals.Updated + totals.Failed, totals.Worksheets);
          hooks.Progress = &*reads;
        }
        // Caught inside the job, so that a worksheet or memory failure costs this directory only
        // and the others go on.
        try {
          const DirectoryUpdate update = UpdateDirectory(services, local, hooks, cancel);
          outcome->Failed = Failure(update);
          outcome->Updated = update.End == DirectoryUpdateEnd::kUpdated;
          outcome->Summary = update.Summary;
        } catch (const RuntimeError& failure) {
          outcome->Failed = WorksheetFailure(failure);
        } catch (const std::bad_alloc&) {
          outcome->Failed = "out of memory";
        }
      };
      jobs.Submit({std::move(work), [outcome, &deliver] { deliver(*outcome); }, threads.Alone});
    }
  });
  if (progress != nullptr) progress->Clear();
  // Tested before the count, which can be 0 in this case too and would add a second, misleading
  // message.
  if (root_unreadable) return kExitUsage;
  if (directories_with_worksheets == 0) {
    err << "kaldrex: no worksheet files (*.WK1) found in " << PrintableName(state.NamedDir) << " or below\n";
    return kExitTrouble;
  }
  // Asked for while the last files were being written: they were, and the run ends all the same.
  if (state.Cancel.Requested()) return kExitStatusBreak;
  UpdateSummary all;
  all.Worksheets = totals.Worksheets;
  all.Read = totals.Read;
  all.Kept = totals.Kept;
  all.Dropped = totals.Dropped;
  const bool grouped = output.OutIsTerminal;
  // On a terminal 1,200 updated and 2 failed begin "1,200 directories updated, 2 failed; ",
  // elsewhere "1200 directories updated, 2 failed; ".
  output.Out << Plural(totals.Updated, "directory", "directories", grouped) << " updated, "
             << (grouped ? GroupedDigits(totals.Failed) : std::to_string(totals.Failed)) << " failed; "
             << SummaryLine(all, grouped) << "\n";
  // One failed directory is enough for the trouble status, however many were updated.
  return totals.Failed > 0 ? kExitTrouble : 0;
}

}  // namespace

int RunRecursiveUpdate(DirectoryTree& tree, DateService& dates, RunState& state, bool complete,
                       const BatchOutput& output) {
  // A stop that unwinds to here skips the summary, even when some directories were already
  // updated.
  try {
    return UpdateTree(tree, dates, state, complete, output);
  } catch (const Cancelled&) {
    // The directories in hand when the stop came were left as they were.
    if (output.Progress != nullptr) output.Progress->Clear();
    return kExitStatusBreak;
  }
}

}  // namespace kaldrex
