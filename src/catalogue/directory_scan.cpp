#include "catalogue/directory_scan.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "catalogue/date_text.h"
#include "catalogue/name_map.h"
#include "catalogue/name_pattern.h"
#include "catalogue/short_names.h"
#include "platform/large_pages.h"
#include "platform/work_sharing.h"

namespace kaldrex {

namespace {

// Below this many entries per thread, starting the thread costs more than it
// saves; entries are claimed this many at a time.
constexpr std::size_t kLeastPerThread = 2048;
constexpr std::size_t kFilledAtOnce = 1024;

}  // namespace

CatalogueTable CatalogueTableOf(std::vector<DirectoryEntry> found, std::string_view name_map, unsigned threads,
                                const CancelToken* cancel, std::vector<std::uint32_t>* positions, EarlyReads* early) {
  CatalogueTable catalogue;
  if (positions != nullptr && !positions->empty()) {
    std::size_t kept = 0;
    for (std::size_t at = 0; at < found.size(); ++at)
      if (found[at].RegularFile) (*positions)[kept++] = (*positions)[at];
    positions->resize(kept);
  }
  std::erase_if(found, [](const DirectoryEntry& entry) { return !entry.RegularFile; });
  if (early != nullptr && positions != nullptr && !positions->empty()) catalogue.ReadEarly = early->Index();
  const bool any_early = catalogue.ReadEarly > 0;

  // The names go straight into the entries, and their catalogue names are
  // worked out there. A large table is filled by several threads, each its
  // own part.
  std::vector<WorksheetEntry>& table = catalogue.Table;
  table.reserve(found.size());
  PreferLargePages(table.data(), table.capacity() * sizeof(WorksheetEntry));
  // Made below on this thread alone: its pages are faulted in on all of them.
  PrefaultPages(table.data(), table.capacity() * sizeof(WorksheetEntry), threads);
  table.resize(found.size());
  const auto fill = [&](std::size_t first, std::size_t last) {
    for (std::size_t at = first; at < last; ++at) {
      DirectoryEntry& listed = found[at];
      WorksheetEntry& entry = table[at];
      entry.Date = FormatDateText(listed.Modified.Month, listed.Modified.Day, listed.Modified.Year);
      entry.Size = listed.Size;
      entry.IsNew = true;
      entry.RealName = std::move(listed.Name);
      if (any_early) {
        if (const std::optional<std::string_view> text = early->Take((*positions)[at])) {
          entry.Description = *text;
          entry.IsNew = false;
        }
      }
    }
  };
  ParallelFor(table.size(), kLeastPerThread, kFilledAtOnce, threads, fill);
  // Emptied of its names now; the aliases below want memory of their own.
  std::vector<DirectoryEntry>().swap(found);
  ThrowIfCancelled(cancel);
  catalogue.Names = LookUpNames(name_map, table, threads);
  ThrowIfCancelled(cancel);
  AssignShortNames(table, CurrentStems(name_map, catalogue.Names, threads), threads);
  ThrowIfCancelled(cancel);
  return catalogue;
}

ScanResult ScanWorksheets(DirectoryService& directories, DateService& dates, std::string_view pattern,
                          std::string_view name_map, unsigned threads, const CancelToken* cancel, EarlyReads* early) {
  ScanResult result;
  const CivilDate today = dates.Today();
  result.TodayText = FormatDateText(today.Month, today.Day, today.Year);

  DirectoryListing listing = directories.ListDirectory(
      ".",
      [&](std::string_view name) {
        if (!name.starts_with('.')) return MatchesNamePattern(pattern, name);
        result.HiddenNames.emplace_back(name);
        return false;
      },
      cancel, early);
  if (listing.Error) {
    result.Error = listing.Error;
    return result;
  }
  // Positions go with the entries they belong to: those of early reads.
  CatalogueTable catalogue = CatalogueTableOf(std::move(listing.Entries), name_map, threads, cancel,
                                              early != nullptr ? &listing.Positions : nullptr, early);
  result.Table = std::move(catalogue.Table);
  result.Names = std::move(catalogue.Names);
  result.ReadEarly = catalogue.ReadEarly;
  return result;
}

}  // namespace kaldrex
