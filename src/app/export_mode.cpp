/*
 * Walks a directory or a tree, takes the inventory of each directory that has family files, and
 * writes the records to a descriptor in the walk's order. RunExport makes one job a directory: its
 * work fills a DirectoryRecords, on another thread where there is one, and its delivery adds that
 * to one waiting buffer. The buffer, the error stream and the flags behind the exit status are
 * touched on the calling thread alone, so they need no lock.
 */
#include "app/export_mode.h"

#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "app/batch_mode.h"
#include "app/ordered_jobs.h"
#include "app/tree_jobs.h"
#include "app/tree_walk.h"
#include "catalogue/directory_inventory.h"
#include "catalogue/list_file.h"
#include "catalogue/name_map.h"
#include "platform/exit_status.h"
#include "platform/local_time_text.h"
#include "platform/work_sharing.h"
#include "platform/write_all.h"
#include "text/export_records.h"
#include "text/printable_name.h"
#include "worksheet/worksheet_format.h"

namespace kaldrex {

namespace {

// Records are put out once this many bytes of them wait.
constexpr std::size_t kOutputChunk = 64 * 1024;

// The files of the family among a listing's entries, in its order.
std::vector<std::string> FamilyFiles(const WalkListing& listing) {
  std::vector<std::string> names;
  // A name with a leading dot is passed over even when its extension belongs to the family.
  for (const WalkEntry& entry : listing.Entries)
    if (entry.Kind == WalkEntryKind::kRegularFile && !entry.Name.starts_with('.') && HasFamilyExtension(entry.Name))
      names.push_back(entry.Name);
  return names;
}

// What one directory's inventory gives the output.
struct DirectoryRecords {
  std::vector<std::string> Parts;  // the records, in order, a part at a time
  std::string Said;                // messages, each "kaldrex: ..." and a line end
  std::size_t Failed = 0;
  bool Unreadable = false;  // the directory could not be listed
};

// Records are formatted this many at a time, each run on a thread of its own.
constexpr std::size_t kRecordsAtOnce = 1024;

void AppendRecord(const InventoryItem& item, const std::string& relative_path, ExportForm form, std::string& out) {
  // The root has an empty relative path, so its files go by their bare names; X.WK1 in a/b becomes
  // a/b/X.WK1.
  const std::string path = relative_path.empty() ? item.Name : relative_path + "/" + item.Name;
  const std::string modified = Iso8601LocalTime(item.Modified);
  const std::string error = InventoryErrorText(item);
  const ExportRecord record{
      path, FormatCode(item.Format), item.Size, modified, item.Description, SourceCode(item.Source), error};
  if (form == ExportForm::kCsv) {
    AppendCsvRecord(out, record);
  } else {
    AppendJsonlRecord(out, record);
  }
}

void Format(const DirectoryInventory& inventory, const std::string& relative_path, ExportForm form, unsigned threads,
            DirectoryRecords& out) {
  const std::vector<InventoryItem>& items = inventory.Items;
  std::vector<std::string>& parts = out.Parts;
  // Rounded up: 2500 items make 3 parts, and no items make none. Sized before the threads start,
  // because each holds a reference into the vector.
  parts.resize((items.size() + kRecordsAtOnce - 1) / kRecordsAtOnce);
  ParallelFor(items.size(), kRecordsAtOnce, kRecordsAtOnce, threads, [&](std::size_t first, std::size_t last) {
    // Each run writes a part of its own, so no lock is needed: the run that starts at item 2048
    // fills part 2. This depends on runs starting at multiples of kRecordsAtOnce and not crossing
    // into the next.
    std::string& part = parts[first / kRecordsAtOnce];
    for (std::size_t at = first; at < last; ++at) AppendRecord(items[at], relative_path, form, part);
  });
  // Counted outside the parallel part, so a plain counter will do.
  for (const InventoryItem& item : items)
    if (CountsAsFailure(item.Outcome)) ++out.Failed;
}

}  // namespace

int RunExport(DirectoryTree& tree, const std::string& named_dir, ExportForm form, bool recursive, unsigned threads,
              int out_fd, std::ostream& err) {
  OpenedTree opened = tree.OpenCurrentDirectory();
  if (opened.Error) {
    err << "kaldrex: cannot read directory " << PrintableName(named_dir) << ": " << opened.Error.message() << "\n";
    return kExitUsage;
  }
  // The CSV header waits with the records, so it is written even when no file is found, but not
  // when the root turns out to be unreadable.
  std::string waiting = form == ExportForm::kCsv ? std::string(kCsvHeader) : std::string();
  std::error_code output_error;
  bool root_unreadable = false;
  bool trouble = false;
  const auto put_out = [&](bool all) {
    // After a failed write nothing more is tried. Otherwise a write waits for 64 KiB, unless all
    // is set: 60 KiB waiting and a part of 10 KiB go out together as 70.
    if (output_error || (!all && waiting.size() < kOutputChunk) || waiting.empty()) return;
    output_error = WriteWithoutSigpipe(out_fd, waiting);
    waiting.clear();
  };
  // Called in walk order from within Submit or the final drain. Messages are written even once the
  // output has failed; only the records are dropped then.
  const auto deliver = [&](DirectoryRecords& records, bool root) {
    err << records.Said;
    if (records.Unreadable && root) root_unreadable = true;
    // Any message counts as trouble, so an unreadable list or names file changes the exit status
    // although the records are still written.
    if (records.Unreadable || records.Failed > 0 || !records.Said.empty()) trouble = true;
    for (std::string& part : records.Parts) {
      if (root_unreadable || output_error) return;
      waiting += part;
      std::string().swap(part);  // put out: its memory goes back at once
      put_out(false);
    }
  };

  TreeWalk walk(std::move(opened.Root));
  RunOrderedJobs(threads, DirectoriesAtOnce(threads), [&](OrderedJobs& jobs) {
    // Submit may deliver earlier jobs, so both stop conditions can change during a turn and are
    // tested before each new step. Without recursive the loop ends after the root.
    for (bool first = true; !root_unreadable && !output_error && (first || recursive); first = false) {
      std::optional<WalkStep> step = walk.Next();
      if (!step) return;
      const bool root = step->RelativePath.empty();
      const std::string path = PrintableName(WalkPath(named_dir, step->RelativePath));
      // Shared because the work and the delivery are separate functions that both need it, and it
      // must last until the later one has run.
      auto records = std::make_shared<DirectoryRecords>();
      if (step->Listing.Error) {
        records->Unreadable = true;
        records->Said = "kaldrex: cannot read directory " + path + ": " + step->Listing.Error.message() + "\n";
        // An empty job carries the message, so that it appears in its place in the walk and not
        // ahead of directories still being read.
        jobs.Submit({[] {}, [records, root, &deliver] { deliver(*records, root); }, false});
        continue;
      }
      std::vector<std::string> files = FamilyFiles(step->Listing);
      if (files.empty()) continue;
      std::vector<WalkEntry>().swap(step->Listing.Entries);  // the names are all the job needs
      // One directory alone gets every thread, as its complete update would.
      const DirectoryThreads shared =
          recursive ? ThreadsForDirectory(files.size(), threads) : DirectoryThreads{true, threads};
      // Mutable because the work moves its file names away and lets go of the directory; it can
      // therefore run only once.
      auto work = [records, directory = std::move(step->Directory), files = std::move(files), shared, form, path,
                   relative = std::move(step->RelativePath)]() mutable {
        const DirectoryInventory inventory = TakeInventory(directory->Files(), std::move(files), shared.Threads);
        directory.reset();  // a job done waits for its turn without its handle
        for (const auto& [file, error] :
             {std::pair{kListFileName, inventory.ListError}, std::pair{kNameMapFileName, inventory.NamesError}}) {
          if (error)
            records->Said += "kaldrex: cannot read " + std::string(file) + " in " + path + ": " + error.message() +
                             "; its descriptions are read from the worksheets\n";
        }
        Format(inventory, relative, form, shared.Threads, *records);
      };
      // Capturing deliver by reference holds because RunOrderedJobs does not return normally
      // before every job is delivered. An Alone job runs inside this call, after all earlier ones.
      jobs.Submit({std::move(work), [records, root, &deliver] { deliver(*records, root); }, shared.Alone});
    }
  });
  if (root_unreadable) return kExitUsage;
  // Puts out the remainder, which may be smaller than a chunk.
  put_out(true);
  // Tested first, so that a reader who went away causes no message, and this status replaces that
  // of any earlier trouble.
  if (output_error == std::errc::broken_pipe) return kExitStatusBrokenPipe;
  if (output_error) return ReportOutputFailure(output_error, err);
  return trouble ? kExitTrouble : 0;
}

}  // namespace kaldrex
