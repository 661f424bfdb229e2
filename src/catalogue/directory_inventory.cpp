#include "catalogue/directory_inventory.h"

#include <algorithm>
#include <utility>

#include "catalogue/carry_over.h"
#include "catalogue/description_extraction.h"
#include "catalogue/directory_scan.h"
#include "catalogue/list_file.h"
#include "catalogue/name_map.h"
#include "catalogue/name_pattern.h"
#include "platform/work_sharing.h"
#include "text/cp437.h"

namespace kaldrex {

namespace {

// Files claimed at a time, as worksheets are for an update; stored
// descriptions converted at a time.
constexpr std::size_t kClaimedAtOnce = 4;
constexpr std::size_t kConvertedAtOnce = 2048;

void ReadAll(FileService& files, std::vector<InventoryItem>& items, unsigned threads) {
  const auto used = static_cast<unsigned>(std::min<std::size_t>(threads, items.size() / kLeastWorksheetsPerThread));
  WorkIndex index(items.size(), kClaimedAtOnce);
  RunWorkers(std::max(used, 1u), [&](unsigned) {
    ArchiveReader reader(files);
    LocalDays days;
    for (WorkIndex::Batch batch = index.Claim(); !batch.Empty(); batch = index.Claim()) {
      for (std::size_t at = batch.Begin; at < batch.End; ++at) {
        InventoryItem& item = items[at];
        const IdentifiedFile found = files.Identify(item.Name);
        if (found.Identity.Exists) {
          item.Size = found.Identity.Size;
          item.Modified = days.TimeOf(static_cast<std::time_t>(found.Identity.ModifiedSeconds));
        }
        ArchiveReading reading = reader.Read(item.Name);
        item.Format = reading.Format;
        item.Outcome = reading.Outcome;
        item.Error = reading.Error;
        item.Description = std::move(reading.Description);
        if (item.Outcome == ReadOutcome::kRead) item.Source = DescriptionSource::kWorksheet;
      }
    }
  });
}

// A stored description (CP437, blank-filled) as the export has it.
std::string StoredDescription(std::string_view columns) {
  columns = columns.substr(0, columns.find_last_not_of(' ') + 1);
  // Printable ASCII, the most of them, is the same in both.
  if (std::all_of(columns.begin(), columns.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
    return std::string(columns);
  std::string text = Cp437ToUtf8(columns);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Gives the .WK1 items whose stored line an incremental update would keep
// its stored description.
void TakeStoredDescriptions(FileService& files, std::vector<InventoryItem>& items, DirectoryInventory& inventory,
                            unsigned threads) {
  std::vector<std::size_t> worksheets;  // the items of the catalogue's worksheets, in item order
  std::vector<DirectoryEntry> catalogued;
  for (std::size_t at = 0; at < items.size(); ++at) {
    const InventoryItem& item = items[at];
    if (!item.Modified.Known || !MatchesNamePattern(kWorksheetPattern, item.Name)) continue;
    worksheets.push_back(at);
    DirectoryEntry& entry = catalogued.emplace_back();
    entry.Name = item.Name;
    entry.Size = item.Size;
    entry.Modified = item.Modified.Date;
    entry.RegularFile = true;
  }
  if (worksheets.empty()) return;
  ListFileRead list = ReadListFile(files);
  if (list.Error) {
    if (list.Error != std::errc::no_such_file_or_directory) inventory.ListError = list.Error;
    return;
  }
  NameMapRead names = ReadNameMap(files);
  if (names.Error && names.Error != std::errc::no_such_file_or_directory) {
    inventory.NamesError = names.Error;
    return;
  }
  CatalogueTable catalogue = CatalogueTableOf(std::move(catalogued), names.Bytes, threads);
  // An incremental update that cannot look the names up keeps nothing.
  if (catalogue.Names.Error) {
    inventory.NamesError = catalogue.Names.Error;
    return;
  }
  (void)CarryOverDescriptions(list.Bytes, catalogue.Table, names.Bytes, catalogue.Names);  // counts: for updates
  ParallelFor(worksheets.size(), kConvertedAtOnce, kConvertedAtOnce, threads, [&](std::size_t first, std::size_t last) {
    for (std::size_t k = first; k < last; ++k) {
      const WorksheetEntry& entry = catalogue.Table[k];
      if (entry.IsNew) continue;
      InventoryItem& item = items[worksheets[k]];
      item.Description = StoredDescription(entry.Description);
      item.Source = DescriptionSource::kList;
    }
  });
}

}  // namespace

DirectoryInventory TakeInventory(FileService& files, const std::vector<std::string>& names, unsigned threads) {
  DirectoryInventory inventory;
  std::vector<InventoryItem>& items = inventory.Items;
  items.resize(names.size());
  for (std::size_t at = 0; at < names.size(); ++at) items[at].Name = names[at];
  ReadAll(files, items, threads);
  TakeStoredDescriptions(files, items, inventory, threads);
  return inventory;
}

std::string InventoryErrorText(const InventoryItem& item) {
  std::string text(OutcomeText(item.Outcome));
  if (item.Error) text += ": " + item.Error.message();
  return text;
}

std::string_view SourceCode(DescriptionSource source) {
  switch (source) {
    case DescriptionSource::kList:
      return "list";
    case DescriptionSource::kWorksheet:
      return "worksheet";
    case DescriptionSource::kNone:
      break;
  }
  return "";
}

}  // namespace kaldrex
