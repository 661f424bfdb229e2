// Any names file against a small directory, and any list file beside it. The
// input is the directory's real names, one per LF-ended line, up to an empty
// line; then the names file's bytes, up to kListMark; then the list file's.
//
// The lookup gives each file the first record of each generation that names
// it, as a plain walk along the records finds them, and tells a whole file
// from a cut one; on several threads (the file repeated until it is long
// enough for them) it gives the same. No stored line goes to a file whose
// records do not vouch for it, nor to one that two files' records claim; a
// line goes by name only to a file that may take it so. A complete update
// notes the same owners. The names file written afterwards reads back
// whole, each file under its name and with the line it took.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/carry_over.h"
#include "catalogue/name_map.h"
#include "catalogue/short_names.h"
#include "catalogue/strip_extensions.h"
#include "catalogue/worksheet_entry.h"
#include "fuzz_check.h"

namespace kaldrex::fuzz {
namespace {

constexpr std::string_view kListMark = "\xFE\xFE\xFE";
constexpr std::size_t kMostFiles = 16;
constexpr std::size_t kColumns = 16;
// Long enough that the lookup shares it out among threads.
constexpr std::size_t kLongRecords = 2 * 4096;
constexpr unsigned kThreads = 2;

struct ModelRecord {
  char Kind = 'C';  // 'C', 'N' or 'P'; 'C' for every record of version 1
  std::size_t StemAt = 0;
  std::string Stem;
  std::string Key;  // version 2: stem, NUL, the columns
  std::string Real;
};

struct ModelFile {
  NameMapKind Kind = NameMapKind::kNone;
  bool Whole = false;
  std::vector<ModelRecord> Records;
};

// The records read one after the other, as the format says.
ModelFile ModelRead(std::string_view bytes) {
  ModelFile file;
  const bool version2 = bytes.starts_with("KALDREX names 2\n");
  if (!version2 && !bytes.starts_with("KALDREX names 1\n")) return file;
  file.Kind = version2 ? NameMapKind::kVersion2 : NameMapKind::kVersion1;
  std::size_t at = 16;
  for (;;) {
    ModelRecord record;
    std::size_t pos = at;
    if (version2) {
      if (pos >= bytes.size() || std::string_view("CNP").find(bytes[pos]) == std::string_view::npos) break;
      record.Kind = bytes[pos++];
    }
    record.StemAt = pos;
    const std::size_t stem_end = bytes.find('\0', pos);
    if (stem_end == std::string_view::npos || stem_end == pos) break;
    record.Stem = bytes.substr(pos, stem_end - pos);
    pos = stem_end + 1;
    if (version2) {
      if (bytes.size() - pos < kColumns) break;
      record.Key = std::string(bytes.substr(record.StemAt, stem_end + 1 + kColumns - record.StemAt));
      pos += kColumns;
      // An 'N' record's hash of the description it vouches not for.
      if (record.Kind == 'N') {
        if (bytes.size() - pos < 16) break;
        pos += 16;
      }
    }
    const std::size_t real_end = bytes.find('\0', pos);
    if (real_end == std::string_view::npos || real_end == pos) break;
    record.Real = bytes.substr(pos, real_end - pos);
    file.Records.push_back(record);
    at = real_end + 1;
  }
  file.Whole = version2 ? bytes.substr(at) == "E" : at == bytes.size() && !file.Records.empty();
  return file;
}

void CheckLookUp(std::string_view bytes, const std::vector<WorksheetEntry>& scan, const NameLookup& lookup) {
  const ModelFile model = ModelRead(bytes);
  Check(lookup.Kind == model.Kind, "the header tells the version");
  Check(lookup.Whole == model.Whole, "a file is whole when its records end as the format says");
  Check(lookup.Records.size() == scan.size(), "records for each file");
  std::map<std::string, std::size_t> first_current;
  std::map<std::string, std::size_t> first_previous;
  for (const ModelRecord& record : model.Records)
    (record.Kind == 'P' ? first_previous : first_current).try_emplace(record.Real, record.StemAt);
  const auto expected = [](const std::map<std::string, std::size_t>& firsts, const std::string& real) {
    const auto found = firsts.find(real);
    return found == firsts.end() ? kNoRecord : found->second;
  };
  for (std::size_t at = 0; at < scan.size(); ++at) {
    Check(lookup.Records[at].Current == expected(first_current, scan[at].RealName), "a file's first current record");
    Check(lookup.Records[at].Previous == expected(first_previous, scan[at].RealName), "a file's first previous record");
  }
}

void CheckSameLookUp(const NameLookup& one, const NameLookup& other) {
  Check(one.Kind == other.Kind && one.Whole == other.Whole, "the same kind on any number of threads");
  Check(one.Records.size() == other.Records.size(), "as many records on any number of threads");
  for (std::size_t at = 0; at < one.Records.size(); ++at) {
    const EntryNameRecords& a = one.Records[at];
    const EntryNameRecords& b = other.Records[at];
    Check(a.Current == b.Current && a.Previous == b.Previous, "the same records on any number of threads");
  }
}

// The names file repeated after its header until it holds many records.
std::string Lengthened(std::string_view bytes, std::size_t records) {
  if (records == 0) return std::string(bytes);
  std::string longer(bytes.substr(0, 16));
  const std::string_view rest = bytes.substr(16);
  for (std::size_t held = 0; held < kLongRecords; held += records) longer += rest;
  return longer;
}

void CheckOwners(std::string_view names, const std::vector<WorksheetEntry>& scan, const NameLookup& lookup) {
  // The keys each file's records vouch for: an 'N' record's for the lines
  // of its key but one description.
  std::vector<std::set<std::string>> vouched(scan.size());
  std::map<std::string, std::set<std::size_t>> claimants;  // by records that vouch for any line of the key
  if (lookup.Kind == NameMapKind::kVersion2) {
    for (std::size_t at = 0; at < scan.size(); ++at) {
      for (const std::uint64_t record : {lookup.Records[at].Current, lookup.Records[at].Previous}) {
        if (record == kNoRecord) continue;
        const std::string key(RecordKey(names, record));
        vouched[at].insert(key);
        if (RecordVouches(names, record)) claimants[key].insert(at);
      }
    }
  }
  for (std::size_t at = 0; at < scan.size(); ++at) {
    const WorksheetEntry& entry = scan[at];
    Check(entry.IsNew == (entry.TakenLine.Length == 0), "a file takes a description with its line");
    if (entry.TakenLine.Length == 0) continue;
    const std::string key(entry.TakenLine.View());
    if (lookup.Kind == NameMapKind::kVersion2 && lookup.Records[at].Any()) {
      Check(vouched[at].count(key) == 1, "a file takes only a line its records vouch for");
      Check(claimants[key].empty() || claimants[key] == std::set<std::size_t>{at},
            "a line two files claim goes to neither");
      continue;
    }
    Check(claimants.count(key) == 0, "a line records claim never goes by name");
    Check(key.substr(0, key.find('\0')) + ".WK1" == entry.Name, "a line goes by name only to the file of its name");
    Check(lookup.Kind == NameMapKind::kNone || (lookup.Kind == NameMapKind::kVersion1 && entry.NameKept) ||
              (!lookup.Whole && !lookup.Records[at].Any()),
          "a line goes by name only to a file the names file does not place");
  }
}

// The names file written for the carried entries, read back.
void CheckWritten(std::vector<WorksheetEntry> entries) {
  StripExtensions(entries);
  const std::string bytes = FormatNameMap(entries);
  const NameLookup lookup = LookUpNames(bytes, entries);
  Check(lookup.Kind == NameMapKind::kVersion2 && lookup.Whole, "a names file written reads back whole");
  for (std::size_t at = 0; at < entries.size(); ++at) {
    const EntryNameRecords& records = lookup.Records[at];
    Check(RecordStem(bytes, records.Current) == entries[at].Name, "each file's current record has its name");
    Check(RecordVouches(bytes, records.Current) == !entries[at].LineShared, "a shared line is vouched for by none");
    Check(RecordKey(bytes, records.Current) == KeyOfEntry(entries[at].Name, entries[at]).View(),
          "a current record has the columns of the file's new line");
    const LineKey& taken = entries[at].TakenLine;
    const bool other_line = taken.Length > 0 && taken != KeyOfEntry(entries[at].Name, entries[at]);
    Check((records.Previous != kNoRecord) == other_line, "a previous record for each line taken but the file's own");
    if (other_line) Check(RecordKey(bytes, records.Previous) == taken.View(), "the line taken is recorded");
  }
}

}  // namespace
}  // namespace kaldrex::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kaldrex;
  using namespace kaldrex::fuzz;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The directory: distinct names without NUL, each of its own size.
  std::vector<WorksheetEntry> scan;
  std::set<std::string> seen;
  while (!bytes.empty()) {
    const std::size_t end = std::min(bytes.find('\n'), bytes.size());
    const std::string real(bytes.substr(0, end));
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
    if (real.empty()) break;
    if (real.find('\0') != std::string::npos || scan.size() == kMostFiles || !seen.insert(real).second) continue;
    WorksheetEntry& entry = scan.emplace_back();
    entry.RealName = real;
    entry.Date = "01-02-91";
    entry.Size = static_cast<std::int64_t>(scan.size());
    entry.IsNew = true;
  }
  const std::size_t mark = bytes.find(kListMark);
  const std::string_view names = bytes.substr(0, mark);
  const std::string_view list =
      mark == std::string_view::npos ? std::string_view() : bytes.substr(mark + kListMark.size());

  const NameLookup lookup = LookUpNames(names, scan, 1);
  CheckLookUp(names, scan, lookup);
  CheckSameLookUp(lookup, LookUpNames(names, scan, kThreads));
  const std::string longer = Lengthened(names, ModelRead(names).Records.size());
  CheckSameLookUp(LookUpNames(longer, scan, 1), LookUpNames(longer, scan, kThreads));

  AssignShortNames(scan, CurrentStems(names, lookup));
  std::vector<WorksheetEntry> complete = scan;
  CarryOverDescriptions(list, scan, names, lookup);
  CheckOwners(names, scan, lookup);
  CarryOverDescriptions(list, complete, names, lookup, CarryOverUse::kOwnersOnly);
  for (std::size_t at = 0; at < scan.size(); ++at)
    Check(complete[at].TakenLine == scan[at].TakenLine && complete[at].LineShared == scan[at].LineShared &&
              complete[at].IsNew,
          "a complete update notes the same owners and takes no description");
  CheckWritten(scan);
  return 0;
}
