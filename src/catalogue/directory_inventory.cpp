#include "catalogue/directory_inventory.h"

#include <algorithm>
#include <functional>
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

// Files claimed at a time for reading, as worksheets are for an update, and
// for looking up (a call each); below so many a thread, another one does not
// pay for looking up.
constexpr std::size_t kClaimedAtOnce = 4;
constexpr std::size_t kLookedUpAtOnce = 64;
constexpr std::size_t kLeastLookedUpPerThread = 256;

// Looks every item up (following a symbolic link, as the listing did):
// its size and modification time.
void LookUp(FileService& files, std::vector<InventoryItem>& items, unsigned threads) {
  const auto used = static_cast<unsigned>(std::min<std::size_t>(threads, items.size() / kLeastLookedUpPerThread));
  WorkIndex index(items.size(), kLookedUpAtOnce);
  RunWorkers(std::max(used, 1u), [&](unsigned) {
    LocalDays days;
    for (WorkIndex::Batch batch = index.Claim(); !batch.Empty(); batch = index.Claim()) {
      for (std::size_t at = batch.Begin; at < batch.End; ++at) {
        InventoryItem& item = items[at];
        const IdentifiedFile found = files.Identify(item.Name);
        if (!found.Identity.Exists) continue;  // gone: its read says so
        item.Size = found.Identity.Size;
        item.Modified = days.TimeOf(static_cast<std::time_t>(found.Identity.ModifiedSeconds));
      }
    }
  });
}

// Reads every item for its format and description; the calling thread does
// beside first, and then reads with the others. Each reading thread writes
// only the reading fields of the items it claimed.
void ReadAll(FileService& files, std::vector<InventoryItem>& items, unsigned threads,
             const std::function<void()>& beside) {
  const auto used = static_cast<unsigned>(std::min<std::size_t>(threads, items.size() / kLeastWorksheetsPerThread));
  WorkIndex index(items.size(), kClaimedAtOnce);
  RunWorkers(std::max(used, 1u), [&](unsigned worker) {
    if (worker == 0) beside();
    ArchiveReader reader(files);
    for (WorkIndex::Batch batch = index.Claim(); !batch.Empty(); batch = index.Claim()) {
      for (std::size_t at = batch.Begin; at < batch.End; ++at) {
        InventoryItem& item = items[at];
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

// The descriptions an incremental update would keep, of the items numbered.
struct StoredDescriptions {
  std::vector<std::size_t> Items;
  std::vector<std::string> Texts;
  std::error_code ListError;
  std::error_code NamesError;
};

// Of the .WK1 items (their names, sizes and times alone are read, so the
// reads may go on beside it), those whose stored line an incremental update
// would keep, and their descriptions.
StoredDescriptions FindStoredDescriptions(FileService& files, const std::vector<InventoryItem>& items) {
  StoredDescriptions stored;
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
  if (worksheets.empty()) return stored;
  ListFileRead list = ReadListFile(files);
  if (list.Error) {
    if (list.Error != std::errc::no_such_file_or_directory) stored.ListError = list.Error;
    return stored;
  }
  NameMapRead names = ReadNameMap(files);
  if (names.Error && names.Error != std::errc::no_such_file_or_directory) {
    stored.NamesError = names.Error;
    return stored;
  }
  CatalogueTable catalogue = CatalogueTableOf(std::move(catalogued), names.Bytes);
  // An incremental update that cannot look the names up keeps nothing.
  if (catalogue.Names.Error) {
    stored.NamesError = catalogue.Names.Error;
    return stored;
  }
  (void)CarryOverDescriptions(list.Bytes, catalogue.Table, names.Bytes, catalogue.Names);  // counts: for updates
  for (std::size_t k = 0; k < worksheets.size(); ++k) {
    if (catalogue.Table[k].IsNew) continue;
    stored.Items.push_back(worksheets[k]);
    stored.Texts.push_back(StoredDescription(catalogue.Table[k].Description));
  }
  return stored;
}

}  // namespace

DirectoryInventory TakeInventory(FileService& files, std::vector<std::string> names, unsigned threads) {
  DirectoryInventory inventory;
  std::vector<InventoryItem>& items = inventory.Items;
  items.resize(names.size());
  for (std::size_t at = 0; at < names.size(); ++at) items[at].Name = std::move(names[at]);
  std::vector<std::string>().swap(names);
  LookUp(files, items, threads);
  // The catalogue's own work on the stored list is done on one thread while
  // the others read the files.
  StoredDescriptions stored;
  ReadAll(files, items, threads, [&] { stored = FindStoredDescriptions(files, items); });
  inventory.ListError = stored.ListError;
  inventory.NamesError = stored.NamesError;
  for (std::size_t k = 0; k < stored.Items.size(); ++k) {
    InventoryItem& item = items[stored.Items[k]];
    item.Description = std::move(stored.Texts[k]);
    item.Source = DescriptionSource::kList;
  }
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
