#include "catalogue/description_extraction.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime_error.h"
#include "platform/work_sharing.h"
#include "worksheet/dos_error_codes.h"
#include "worksheet/worksheet_reader.h"

namespace kaldrex {

namespace {

// Worksheets claimed at a time: few enough that the threads end close
// together, enough that they rarely meet on the shared index.
constexpr std::size_t kClaimedAtOnce = 8;

const std::string& OpenName(const WorksheetEntry& entry) {
  return entry.RealName.empty() ? entry.Name : entry.RealName;
}

// The files of table[pending[first..last)], for WorksheetReader::OpenAhead.
std::vector<ListedName> ListedNames(const std::vector<WorksheetEntry>& table, const std::uint32_t* pending,
                                    std::size_t count) {
  std::vector<ListedName> names(count);
  for (std::size_t at = 0; at < count; ++at) names[at] = {&OpenName(table[pending[at]]), table[pending[at]].Size};
  return names;
}

std::vector<std::uint32_t> NewEntries(const std::vector<WorksheetEntry>& table) {
  std::vector<std::uint32_t> pending;  // positions of the new entries, in table order
  for (std::size_t at = 0; at < table.size(); ++at)
    if (table[at].IsNew) pending.push_back(static_cast<std::uint32_t>(at));
  return pending;
}

std::size_t ReadInTurn(FileService& files, std::vector<WorksheetEntry>& table, ReadProgress* progress,
                       const CancelToken* cancel) {
  const std::vector<std::uint32_t> pending = NewEntries(table);
  WorksheetReader reader(files, pending.size());
  for (std::size_t first = 0; first < pending.size(); first += kClaimedAtOnce) {
    const std::size_t count = std::min(kClaimedAtOnce, pending.size() - first);
    ThrowIfCancelled(cancel);
    (void)reader.OpenAhead(ListedNames(table, pending.data() + first, count));  // the rest open one by one
    for (std::size_t at = first; at < first + count; ++at) {
      ThrowIfCancelled(cancel);
      WorksheetEntry& entry = table[pending[at]];
      entry.Description = reader.ReadDescription(OpenName(entry), entry.Size);
      if (progress != nullptr) progress->Advance(at + 1, pending.size());
    }
  }
  return pending.size();
}

// What one thread leaves behind: its failure lowest in table order, if any.
struct ThreadOutcome {
  std::size_t Read = 0;
  std::optional<std::size_t> FailedAt;  // the entry's position in the table
  std::exception_ptr Failure;
};

// A failure for want of what the other readers hold: descriptors (DOS code 4
// comes only of EMFILE and ENFILE) or memory (code 8, of ENOMEM).
bool ShortOfResources(const RuntimeError& failure) {
  return failure.Site.Segment == kSiteWorksheetOpen.Segment && failure.Site.Offset == kSiteWorksheetOpen.Offset &&
         (failure.Code == kDosTooManyOpenFiles || failure.Code == kDosInsufficientMemory);
}

enum class ReadStep { kRead, kFailed, kShortOfResources };

// Reads one description, telling a worksheet's own failure from one that
// fewer readers at once may not meet; either is kept in failure.
ReadStep ReadOne(WorksheetReader& reader, WorksheetEntry& entry, std::exception_ptr& failure) {
  try {
    entry.Description = reader.ReadDescription(OpenName(entry), entry.Size);
    return ReadStep::kRead;
  } catch (const RuntimeError& error) {
    failure = std::current_exception();
    return ShortOfResources(error) ? ReadStep::kShortOfResources : ReadStep::kFailed;
  } catch (const std::bad_alloc&) {
    failure = std::current_exception();
    return ReadStep::kShortOfResources;
  } catch (...) {
    // Kept in table order like any failure, so that the reader still leaves
    // the others' count and none waits for it.
    failure = std::current_exception();
    return ReadStep::kFailed;
  }
}

}  // namespace

std::size_t ExtractDescriptions(FileService& files, std::vector<WorksheetEntry>& table,
                                const ExtractionOptions& options) {
  const auto alone = [&] {
    if (options.Beside) options.Beside();
    return ReadInTurn(files, table, options.Progress, options.Cancel);
  };
  if (options.Threads <= 1) return alone();

  const std::vector<std::uint32_t> pending = NewEntries(table);
  const auto threads =
      static_cast<unsigned>(std::min<std::size_t>(options.Threads, pending.size() / kLeastWorksheetsPerThread));
  if (threads <= 1) return alone();

  // Each thread writes only the descriptions of the entries it claimed and
  // its own outcome; the table is read by all, changed in no other way.
  //
  // A thread short of descriptors or memory hands its worksheet back and
  // ends, and another one reads it with one reader fewer open; the calling
  // thread, which tells the progress, has another thread end in its place
  // and tries again. The last thread in tries once more, alone now as when
  // reading them in turn, and takes what that gives for the worksheet's own
  // outcome. A thread that meets a failure stops the fresh claims: every
  // worksheet before it has been claimed, and what is claimed is read or
  // handed back. It reads on what is handed back below its failure, so the
  // lowest failure of all is found wherever a thread gave up. A stop asked
  // for ends the fresh claims too, and every thread passes over what it
  // still claims.
  HandBackWorkIndex index(pending.size(), kClaimedAtOnce, threads);
  std::vector<ThreadOutcome> outcomes(threads);
  std::atomic<std::size_t> done{0};
  ReadProgress* const progress = options.Progress;
  const CancelToken* const cancel = options.Cancel;
  const auto read = [&](unsigned worker) {
    if (worker == 0 && options.Beside) options.Beside();
    WorksheetReader reader(files, pending.size() / threads);
    ThreadOutcome& outcome = outcomes[worker];
    for (;;) {
      const WorkIndex::Batch batch = index.Claim();
      if (batch.Empty()) {
        if (index.Leave()) return;
        continue;
      }
      (void)reader.OpenAhead(ListedNames(table, pending.data() + batch.Begin, batch.End - batch.Begin));  // as above
      for (std::size_t k = batch.Begin; k < batch.End; ++k) {
        if (outcome.FailedAt && pending[k] > *outcome.FailedAt) break;  // nothing after it can come first
        if (cancel != nullptr && cancel->Requested()) {
          index.Stop();
          break;
        }
        if (worker != 0 && index.LeaveIfAsked({k, batch.End})) return;
        WorksheetEntry& entry = table[pending[k]];
        std::exception_ptr failure;
        ReadStep step = ReadOne(reader, entry, failure);
        for (bool last_try = false; step == ReadStep::kShortOfResources && !last_try;) {
          const HandBackWorkIndex::Shortfall shortfall = index.MakeRoom(worker, {k, batch.End});
          if (shortfall == HandBackWorkIndex::Shortfall::kLeft) return;
          last_try = shortfall == HandBackWorkIndex::Shortfall::kAlone;
          step = ReadOne(reader, entry, failure);
        }
        if (step != ReadStep::kRead) {
          outcome.FailedAt = pending[k];
          outcome.Failure = std::move(failure);
          index.Stop();
          break;
        }
        ++outcome.Read;
        if (progress != nullptr) {
          const std::size_t now = done.fetch_add(1, std::memory_order_relaxed) + 1;
          if (worker == 0) progress->Advance(now, pending.size());
        }
      }
    }
  };
  // Each reader opens and closes its worksheets on its own thread: a file
  // table of its own spares the shared one's lock.
  RunWorkers(
      threads, read, [&](unsigned running) { index.SetWorkers(running); }, WorkerFiles::kOwnCopy);
  ThrowIfCancelled(cancel);

  std::size_t read_count = 0;
  const ThreadOutcome* first_failure = nullptr;
  for (const ThreadOutcome& outcome : outcomes) {
    read_count += outcome.Read;
    if (outcome.FailedAt && (first_failure == nullptr || *outcome.FailedAt < *first_failure->FailedAt))
      first_failure = &outcome;
  }
  if (first_failure != nullptr) std::rethrow_exception(first_failure->Failure);
  // The calling thread may have read little of it: the end is told all the same.
  if (progress != nullptr) progress->Advance(read_count, pending.size());
  return read_count;
}

}  // namespace kaldrex
