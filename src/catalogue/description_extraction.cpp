#include "catalogue/description_extraction.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/runtime_error.h"
#include "platform/work_sharing.h"
#include "worksheet/worksheet_reader.h"

namespace kaldrex {

namespace {

// Below this many worksheets per thread, starting the thread costs more than
// it saves.
constexpr std::size_t kLeastPerThread = 16;
// Worksheets claimed at a time: few enough that the threads end close
// together, enough that they rarely meet on the shared index.
constexpr std::size_t kClaimedAtOnce = 4;

const std::string& OpenName(const WorksheetEntry& entry) {
  return entry.RealName.empty() ? entry.Name : entry.RealName;
}

std::size_t ReadInTurn(FileService& files, std::vector<WorksheetEntry>& table, ReadProgress* progress) {
  const auto is_new = [](const WorksheetEntry& entry) { return entry.IsNew; };
  const std::size_t total =
      progress == nullptr ? 0 : static_cast<std::size_t>(std::count_if(table.begin(), table.end(), is_new));
  std::size_t read = 0;
  WorksheetReader reader(files);
  for (WorksheetEntry& entry : table) {
    if (!entry.IsNew) continue;
    entry.Description = reader.ReadDescription(OpenName(entry));
    ++read;
    if (progress != nullptr) progress->Advance(read, total);
  }
  return read;
}

// What one thread leaves behind: its first failure, which is also its failure
// lowest in table order, as it claims worksheets in increasing order and
// stops at that failure.
struct ThreadOutcome {
  std::size_t Read = 0;
  std::optional<std::size_t> FailedAt;  // the entry's position in the table
  RuntimeError Failure;
};

}  // namespace

std::size_t ExtractDescriptions(FileService& files, std::vector<WorksheetEntry>& table,
                                const ExtractionOptions& options) {
  if (options.Threads <= 1) return ReadInTurn(files, table, options.Progress);

  std::vector<std::uint32_t> pending;  // positions of the new entries, in table order
  for (std::size_t at = 0; at < table.size(); ++at)
    if (table[at].IsNew) pending.push_back(static_cast<std::uint32_t>(at));
  const auto threads =
      static_cast<unsigned>(std::min<std::size_t>(options.Threads, pending.size() / kLeastPerThread));
  if (threads <= 1) return ReadInTurn(files, table, options.Progress);

  // Each thread writes only the descriptions of the entries it claimed and
  // its own outcome; the table is read by all, changed in no other way.
  WorkIndex index(pending.size(), kClaimedAtOnce);
  std::vector<ThreadOutcome> outcomes(threads);
  std::atomic<std::size_t> done{0};
  ReadProgress* const progress = options.Progress;
  RunWorkers(threads, [&](unsigned worker) {
    WorksheetReader reader(files);
    ThreadOutcome outcome;
    for (WorkIndex::Batch batch = index.Claim(); !batch.Empty() && !outcome.FailedAt; batch = index.Claim()) {
      for (std::size_t k = batch.Begin; k < batch.End; ++k) {
        WorksheetEntry& entry = table[pending[k]];
        try {
          entry.Description = reader.ReadDescription(OpenName(entry));
        } catch (RuntimeError& failure) {
          // Worksheets claimed later come later in the table: none of them
          // can be the first to fail, so nobody needs to read them.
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
    outcomes[worker] = std::move(outcome);
  });

  std::size_t read = 0;
  const ThreadOutcome* first_failure = nullptr;
  for (const ThreadOutcome& outcome : outcomes) {
    read += outcome.Read;
    if (outcome.FailedAt && (first_failure == nullptr || *outcome.FailedAt < *first_failure->FailedAt))
      first_failure = &outcome;
  }
  if (first_failure != nullptr)
    RaiseRuntimeError(first_failure->Failure.Code, first_failure->Failure.Site, first_failure->Failure.Detail);
  // The calling thread may have read little of it: the end is told all the same.
  if (progress != nullptr) progress->Advance(read, pending.size());
  return read;
}

}  // namespace kaldrex
