#include "app/update_steps.h"

#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "catalogue/carry_over.h"
#include "catalogue/catalogue_files.h"
#include "catalogue/description_extraction.h"
#include "catalogue/directory_scan.h"
#include "catalogue/early_reads.h"
#include "catalogue/list_file.h"
#include "catalogue/name_map.h"
#include "catalogue/sort_entries.h"
#include "catalogue/strip_extensions.h"

namespace kaldrex {

PendingUpdate ScanForUpdate(const RunState& state, Services& services, const CatalogueDirectory& where,
                            const CancelToken* cancel) {
  PendingUpdate pending;
  pending.Mode = state.Mode;
  pending.Threads = state.Threads;
  ScanOutcome& outcome = pending.Outcome;
  if (where.Error) {
    // Removed meanwhile (a deleted directory still lists as empty): there is
    // nothing to catalogue, and no name to write into the list.
    outcome.ScanError = where.Error;
    return pending;
  }
  pending.CatalogueDir = where.Text;
  const bool incremental = pending.Mode == UpdateMode::kIncremental;
  ThrowIfCancelled(cancel);
  ListFileRead list;
  if (incremental) {
    list = ReadListFile(services.Files);
    if (list.Error && list.Error != std::errc::no_such_file_or_directory) {
      outcome.ListError = list.Error;
      return pending;
    }
    pending.ListAsRead = list.Identity;
  } else {
    // Not read yet, but not to be overwritten if it changes from now on. One
    // that cannot be looked up now is unlikely to be later: the write reports it.
    pending.ListAsRead = services.Files.Identify(std::string(kListFileName)).Identity;
  }
  ThrowIfCancelled(cancel);
  NameMapRead names = ReadNameMap(services.Files);
  if (incremental && names.Error && names.Error != std::errc::no_such_file_or_directory) {
    outcome.NamesError = names.Error;
    return pending;
  }
  ThrowIfCancelled(cancel);
  pending.StoredList = std::move(list.Bytes);
  pending.NamesFile = std::move(names.Bytes);
  // Every worksheet is read, by its name on disk, when nothing is carried
  // over: in a complete update, and in an incremental one with no stored
  // list (a directory's first update). The reads begin while the directory
  // is still being listed.
  const bool reads_every_one = !incremental || pending.StoredList.empty();
  EarlyReads early(services.Files, cancel);
  ScanResult scan = ScanWorksheets(services.Directories, services.Dates, kWorksheetPattern, pending.NamesFile,
                                   pending.Threads, cancel, reads_every_one ? &early : nullptr);
  if (incremental && scan.Names.Error) {
    outcome.NamesError = scan.Names.Error;
    std::string().swap(pending.StoredList);
    std::string().swap(pending.NamesFile);
    return pending;
  }

  pending.ScanTable = std::move(scan.Table);
  pending.ReadEarly = scan.ReadEarly;
  pending.Names = std::move(scan.Names);
  pending.TodayText = std::move(scan.TodayText);
  pending.HiddenNames = std::move(scan.HiddenNames);
  outcome.Found = pending.ScanTable.size();
  outcome.ScanError = scan.Error;
  return pending;
}

namespace {

// The reading's progress, the worksheets read while the directory was
// listed counted in.
class WithEarlyReads : public ReadProgress {
 public:
  WithEarlyReads(ReadProgress& inner, std::size_t early) : Inner_(inner), Early_(early) {}
  void Advance(std::size_t done, std::size_t total) override { Inner_.Advance(Early_ + done, Early_ + total); }

 private:
  ReadProgress& Inner_;
  std::size_t Early_;
};

}  // namespace

UpdateSummary FinishUpdate(PendingUpdate pending, Services& services, ReadProgress* progress,
                           const CancelToken* cancel) {
  UpdateSummary summary;
  const bool incremental = pending.Mode == UpdateMode::kIncremental;
  std::vector<WorksheetEntry>& table = pending.ScanTable;
  // The stored descriptions and names are carried over; nothing reads them
  // again, so their memory goes back at once: the names file's before the
  // descriptions are copied into the entries.
  const auto carry_over = [&](CarryOverUse use) {
    ThrowIfCancelled(cancel);
    const auto names_read = [&] {
      std::string().swap(pending.NamesFile);
      pending.Names = {};
    };
    const CarryOverCounts carried = CarryOverDescriptions(pending.StoredList, table, pending.NamesFile, pending.Names,
                                                          use, cancel, pending.Threads, names_read);
    std::string().swap(pending.StoredList);
    names_read();
    return carried;
  };
  // What the names file says depends on no description: it is made and
  // staged while the worksheets are read, in the order the list will have.
  CatalogueWriting writing(services.Files, cancel);
  std::vector<std::uint32_t> order;
  CatalogueWrite names_staged;
  const auto stage_names = [&] {
    if (table.empty()) return;  // nothing is written
    StripExtensions(table);
    ThrowIfCancelled(cancel);
    order = SortedOrder(table);
    names_staged = writing.StageNames(FormatNameMap(table, order, pending.Threads));
  };
  std::optional<WithEarlyReads> counted;
  if (progress != nullptr && pending.ReadEarly > 0) progress = &counted.emplace(*progress, pending.ReadEarly);
  ExtractionOptions reading{.Threads = pending.Threads, .Progress = progress, .Cancel = cancel};
  if (incremental) {
    // What is carried over is not read: first the carry-over.
    summary.Dropped = carry_over(CarryOverUse::kDescriptions).Dropped;
    reading.Beside = stage_names;
  } else {
    // Every worksheet is read, whatever the carry-over finds: which stored
    // line each file owns (see name_map.h) is worked out, and the names file
    // staged, while the other threads read the worksheets not read yet. The
    // list is read only now, when the scan's own memory has gone; one that
    // cannot be read tells nothing.
    reading.Beside = [&] {
      ThrowIfCancelled(cancel);
      pending.StoredList = std::move(ReadListFile(services.Files).Bytes);
      (void)carry_over(CarryOverUse::kOwnersOnly);  // it counts only what it kept and dropped: nothing here
      stage_names();
    };
  }
  ThrowIfCancelled(cancel);
  const std::size_t extracted = ExtractDescriptions(services.Files, table, reading);
  summary.Read = pending.ReadEarly + extracted;
  // Read whole while listed: the end is told all the same.
  if (counted && extracted == 0) progress->Advance(0, 0);
  summary.Worksheets = table.size();
  summary.Kept = summary.Worksheets - summary.Read;
  if (table.empty()) return summary;
  CatalogueWrite written = names_staged;
  if (!written.Error)
    written = writing.StageList(FormatListFile(table, pending.CatalogueDir, pending.TodayText, pending.Threads, order));
  // Nothing reads the table any more: its memory goes back on a thread of
  // its own while the files go to disk (here, should no thread start).
  std::vector<WorksheetEntry> done = std::move(table);
  std::jthread release;
  try {
    release = std::jthread([&done] { std::vector<WorksheetEntry>().swap(done); });
  } catch (const std::system_error&) {
    // No thread to spare: the table goes when this returns.
  }
  if (!written.Error) written = writing.Finish(&pending.HiddenNames, pending.ListAsRead);
  summary.WriteError = written.Error;
  summary.WriteStop = written.Stop;
  return summary;
}

}  // namespace kaldrex
