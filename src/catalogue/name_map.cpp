#include "catalogue/name_map.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <new>

#include "catalogue/list_file.h"
#include "catalogue/name_position_parts.h"
#include "catalogue/name_positions.h"
#include "platform/large_pages.h"
#include "platform/work_sharing.h"
#include "text/fnv_hash.h"
#include "text/hex_digit.h"

namespace kaldrex {

namespace {

constexpr std::string_view kHeader1 = "KALDREX names 1\n";
constexpr std::string_view kHeader2 = "KALDREX names 2\n";
constexpr char kCurrent = 'C';
constexpr char kCurrentNotVouching = 'N';
constexpr char kPrevious = 'P';
constexpr char kEndMarker = 'E';
// An 'N' record's hash of the description columns it vouches not for.
constexpr std::size_t kDescriptionHashDigits = 16;

// Records are looked up in runs of this many, and where each run begins is
// all that is kept of the file's layout. Below this many runs (4096 records)
// per thread, starting the thread costs more than it saves.
constexpr std::size_t kRecordsAtOnce = 1024;
constexpr std::size_t kLeastRunsPerThread = 4;

// One whole record of bytes that begins at Begin: its stem at Stem, its real
// name from Real to the NUL before End.
struct RecordSpan {
  std::size_t Stem = 0;
  std::size_t Real = 0;
  std::size_t End = 0;  // 0: there is no whole record here
};

RecordSpan RecordFrom(std::string_view bytes, std::size_t begin, bool version2) {
  RecordSpan span;
  if (version2) {
    if (begin >= bytes.size()) return {};
    const char kind = bytes[begin];
    if (kind != kCurrent && kind != kCurrentNotVouching && kind != kPrevious) return {};
    ++begin;
  }
  span.Stem = begin;
  const std::size_t stem_end = bytes.find('\0', begin);
  if (stem_end == std::string_view::npos || stem_end == begin) return {};
  span.Real = stem_end + 1 + (version2 ? kDateAndSizeLength : 0);
  if (version2 && bytes[begin - 1] == kCurrentNotVouching) span.Real += kDescriptionHashDigits;
  if (span.Real > bytes.size()) return {};
  const std::size_t real_end = bytes.find('\0', span.Real);
  if (real_end == std::string_view::npos || real_end == span.Real) return {};
  span.End = real_end + 1;
  return span;
}

// The one pass along the records: whether they end as they should, where
// each run of kRecordsAtOnce begins, and where the whole records end.
struct Survey {
  NameMapKind Kind = NameMapKind::kNone;
  bool Whole = false;
  std::vector<std::size_t> RunStarts;
  std::size_t End = 0;
  std::size_t Records = 0;
};

Survey SurveyRecords(std::string_view bytes) {
  Survey survey;
  const bool version2 = bytes.starts_with(kHeader2);
  if (!version2 && !bytes.starts_with(kHeader1)) return survey;
  survey.Kind = version2 ? NameMapKind::kVersion2 : NameMapKind::kVersion1;
  std::size_t at = kHeader2.size();
  static_assert(kHeader1.size() == kHeader2.size());
  for (;;) {
    const RecordSpan span = RecordFrom(bytes, at, version2);
    if (span.End == 0) break;
    if (survey.Records % kRecordsAtOnce == 0) survey.RunStarts.push_back(at);
    ++survey.Records;
    at = span.End;
  }
  survey.End = at;
  survey.Whole =
      version2 ? at + 1 == bytes.size() && bytes[at] == kEndMarker : at == bytes.size() && survey.Records > 0;
  return survey;
}

// Keeps the smaller of offset and what is at slot, which other threads may
// lower meanwhile: the first record of the file wins however they are shared out.
void LowerTo(std::uint64_t& slot, std::uint64_t offset) {
  std::atomic_ref<std::uint64_t> held(slot);
  std::uint64_t seen = held.load(std::memory_order_relaxed);
  while (offset < seen && !held.compare_exchange_weak(seen, offset, std::memory_order_relaxed)) {
  }
}

NameLookup LookUp(std::string_view bytes, const std::vector<WorksheetEntry>& scan, unsigned threads) {
  NameLookup lookup;
  lookup.Records.resize(scan.size());
  const Survey survey = SurveyRecords(bytes);
  if (survey.Kind == NameMapKind::kNone) return lookup;
  const bool version2 = survey.Kind == NameMapKind::kVersion2;
  // Looked up by the files there are now, so the memory used follows the
  // directory, whatever the file holds.
  const auto real_at = [&scan](std::uint32_t at) -> std::string_view { return scan[at].RealName; };
  NamePositionParts by_real(scan.size(), PartsFor(scan.size(), threads));
  {
    // The hashes first, on every thread, then each part of the index filled
    // by a thread of its own.
    std::vector<std::uint32_t> hashes(scan.size());
    ParallelFor(scan.size(), kLeastNamesPerPart, kRecordsAtOnce, threads, [&](std::size_t first, std::size_t last) {
      for (std::size_t at = first; at < last; ++at) hashes[at] = NamePositions::HashOf(scan[at].RealName);
    });
    FillParts(
        by_real, scan.size(), [&hashes](std::size_t at) { return hashes[at]; },
        [&scan](std::size_t at) { __builtin_prefetch(&scan[at].RealName); }, threads,
        [&](NamePositions& part, std::size_t at) {
          part.Insert(scan[at].RealName, hashes[at], static_cast<std::uint32_t>(at), real_at);
        });
  }
  // A run's records are gone over three times, a few hundred at a time: their
  // slots asked for, then the entries the slots tell, then each record looked
  // up in what has come by then, rather than waiting on each in turn.
  struct Pending {
    std::size_t Stem;
    std::size_t Real;
    std::uint32_t RealLength;
    std::uint32_t Hash;
  };
  constexpr std::size_t kPendingAtOnce = 512;
  const auto look_up_runs = [&](std::size_t first, std::size_t last) {
    std::array<Pending, kPendingAtOnce> pending;
    for (std::size_t run = first; run < last; ++run) {
      const std::size_t end = run + 1 < survey.RunStarts.size() ? survey.RunStarts[run + 1] : survey.End;
      for (std::size_t at = survey.RunStarts[run]; at < end;) {
        std::size_t taken = 0;
        for (; taken < pending.size() && at < end; ++taken) {
          const RecordSpan span = RecordFrom(bytes, at, version2);
          const auto length = static_cast<std::uint32_t>(span.End - 1 - span.Real);
          pending[taken] = {span.Stem, span.Real, length, NamePositions::HashOf(bytes.substr(span.Real, length))};
          by_real.Prefetch(pending[taken].Hash);
          at = span.End;
        }
        for (std::size_t k = 0; k < taken; ++k) {
          const std::uint32_t likely = by_real.FirstPosition(pending[k].Hash);
          if (likely == NamePositions::kNone) continue;
          __builtin_prefetch(&scan[likely].RealName);
          __builtin_prefetch(&lookup.Records[likely]);
        }
        for (std::size_t k = 0; k < taken; ++k) {
          const Pending& record = pending[k];
          const std::uint32_t entry = by_real.Find(bytes.substr(record.Real, record.RealLength), record.Hash, real_at);
          if (entry == NamePositions::kNone) continue;
          EntryNameRecords& records = lookup.Records[entry];
          // A version 2 record's kind stands just before its stem.
          const bool previous = version2 && bytes[record.Stem - 1] == kPrevious;
          LowerTo(previous ? records.Previous : records.Current, record.Stem);
        }
      }
    }
  };
  ParallelFor(survey.RunStarts.size(), kLeastRunsPerThread, 1, threads, look_up_runs);
  lookup.Kind = survey.Kind;
  lookup.Whole = survey.Whole;
  return lookup;
}

}  // namespace

LineKey KeyOfLine(std::string_view line) {
  LineKey key;
  const std::string_view stem = NameColumn(line);
  const std::string_view columns = DateAndSizeColumns(line);
  char* out = std::copy(stem.begin(), stem.end(), key.Bytes.data());
  *out++ = '\0';
  out = std::copy(columns.begin(), columns.end(), out);
  std::fill(out, out + (kDateAndSizeLength - columns.size()), ' ');
  key.Length = static_cast<std::uint8_t>(stem.size() + 1 + kDateAndSizeLength);
  return key;
}

LineKey KeyOfEntry(std::string_view stem, const WorksheetEntry& entry) {
  LineKey key;
  stem = stem.substr(0, kStemLength);
  char* out = std::copy(stem.begin(), stem.end(), key.Bytes.data());
  *out++ = '\0';
  PutDateAndSizeColumns(out, entry);
  key.Length = static_cast<std::uint8_t>(stem.size() + 1 + kDateAndSizeLength);
  return key;
}

namespace {

// Entries whose records are formatted together, and how many of those runs
// a thread takes on at least.
constexpr std::size_t kEntriesFormattedAtOnce = 4096;
constexpr std::size_t kLeastFormatRunsPerThread = 2;

// The records of one entry: the key its current record gives, and whether
// a previous record follows (the line it took, when that is another).
struct EntryRecords {
  LineKey Key;
  bool WithPrevious = false;
};

EntryRecords RecordsOf(const WorksheetEntry& entry) {
  EntryRecords records{KeyOfEntry(entry.Name, entry)};
  // Most files keep their line as it was: the current record says it all.
  records.WithPrevious = entry.TakenLine.Length > 0 && (entry.LineShared || !(entry.TakenLine == records.Key));
  return records;
}

std::size_t RecordSize(char kind, std::size_t key, std::size_t real_name) {
  return 1 + key + (kind == kCurrentNotVouching ? kDescriptionHashDigits : 0) + real_name + 1;
}

char* PutRecord(char* out, char kind, std::string_view key, std::string_view real_name,
                std::uint64_t description_hash = 0) {
  *out++ = kind;
  out = std::copy(key.begin(), key.end(), out);
  if (kind == kCurrentNotVouching) {
    const std::string digits = HexDigits(description_hash, kDescriptionHashDigits);
    out = std::copy(digits.begin(), digits.end(), out);
  }
  out = std::copy(real_name.begin(), real_name.end(), out);
  *out++ = '\0';
  return out;
}

}  // namespace

std::string FormatNameMap(const std::vector<WorksheetEntry>& entries, std::span<const std::uint32_t> order,
                          unsigned threads) {
  // Runs of entries are measured first, then each run's records are written
  // into their place: the same bytes for any thread count, and no copy.
  const auto entry_at = [&](std::size_t at) -> const WorksheetEntry& {
    return entries[order.empty() ? at : order[at]];
  };
  const auto current_kind = [](const WorksheetEntry& entry) {
    return entry.LineShared ? kCurrentNotVouching : kCurrent;
  };
  const std::size_t runs = (entries.size() + kEntriesFormattedAtOnce - 1) / kEntriesFormattedAtOnce;
  const auto for_each_run = [&](const auto& body) {
    ParallelFor(runs, kLeastFormatRunsPerThread, 1, threads, [&](std::size_t first, std::size_t last) {
      for (std::size_t run = first; run < last; ++run)
        body(run, run * kEntriesFormattedAtOnce, std::min(entries.size(), (run + 1) * kEntriesFormattedAtOnce));
    });
  };
  // Where each run's current and previous records begin.
  std::vector<std::size_t> current_at(runs + 1, 0);
  std::vector<std::size_t> previous_at(runs + 1, 0);
  for_each_run([&](std::size_t run, std::size_t begin, std::size_t end) {
    for (std::size_t at = begin; at < end; ++at) {
      const WorksheetEntry& entry = entry_at(at);
      const EntryRecords records = RecordsOf(entry);
      current_at[run + 1] += RecordSize(current_kind(entry), records.Key.Length, entry.RealName.size());
      if (records.WithPrevious)
        previous_at[run + 1] += RecordSize(kPrevious, entry.TakenLine.Length, entry.RealName.size());
    }
  });
  current_at[0] = kHeader2.size();
  for (std::size_t run = 0; run < runs; ++run) current_at[run + 1] += current_at[run];
  previous_at[0] = current_at[runs];
  for (std::size_t run = 0; run < runs; ++run) previous_at[run + 1] += previous_at[run];
  const std::size_t size = previous_at[runs] + 1;
  std::string bytes;
  bytes.reserve(size);
  PrefaultPages(bytes.data(), size, threads);
  bytes.resize(size);
  std::copy(kHeader2.begin(), kHeader2.end(), bytes.begin());
  for_each_run([&](std::size_t run, std::size_t begin, std::size_t end) {
    char* current = bytes.data() + current_at[run];
    char* previous = bytes.data() + previous_at[run];
    for (std::size_t at = begin; at < end; ++at) {
      const WorksheetEntry& entry = entry_at(at);
      const EntryRecords records = RecordsOf(entry);
      current = PutRecord(current, current_kind(entry), records.Key.View(), entry.RealName, entry.SharedDescription);
      if (records.WithPrevious) previous = PutRecord(previous, kPrevious, entry.TakenLine.View(), entry.RealName);
    }
  });
  bytes.back() = kEndMarker;
  return bytes;
}

NameLookup LookUpNames(std::string_view bytes, const std::vector<WorksheetEntry>& scan, unsigned threads) {
  try {
    return LookUp(bytes, scan, threads);
  } catch (const std::bad_alloc&) {
    NameLookup failed;
    failed.Error = std::make_error_code(std::errc::not_enough_memory);
    return failed;
  }
}

NameMapKind NameMapKindOf(std::string_view bytes) {
  if (bytes.starts_with(kHeader2)) return NameMapKind::kVersion2;
  return bytes.starts_with(kHeader1) ? NameMapKind::kVersion1 : NameMapKind::kNone;
}

NameMapKind ForEachNameRecord(std::string_view bytes, const std::function<void(const NameRecord&)>& take) {
  const NameMapKind kind = NameMapKindOf(bytes);
  if (kind == NameMapKind::kNone) return kind;
  const bool version2 = kind == NameMapKind::kVersion2;
  for (std::size_t at = kHeader2.size();;) {
    const RecordSpan span = RecordFrom(bytes, at, version2);
    if (span.End == 0) break;
    take(NameRecord{version2 && bytes[at] == kPrevious, span.Stem, bytes.substr(span.Real, span.End - 1 - span.Real)});
    at = span.End;
  }
  return kind;
}

std::string_view RecordStem(std::string_view bytes, std::uint64_t offset) {
  const std::size_t at = static_cast<std::size_t>(offset);
  return bytes.substr(at, bytes.find('\0', at) - at);
}

std::string_view RecordKey(std::string_view bytes, std::uint64_t offset) {
  return bytes.substr(static_cast<std::size_t>(offset), RecordStem(bytes, offset).size() + 1 + kDateAndSizeLength);
}

bool RecordVouches(std::string_view bytes, std::uint64_t offset) {
  return bytes[static_cast<std::size_t>(offset) - 1] != kCurrentNotVouching;
}

bool RecordVouchesFor(std::string_view bytes, std::uint64_t offset, std::string_view line) {
  if (RecordVouches(bytes, offset)) return true;
  const std::size_t hash_at = static_cast<std::size_t>(offset) + RecordKey(bytes, offset).size();
  return bytes.substr(hash_at, kDescriptionHashDigits) != HexDigits(DescriptionHash(line), kDescriptionHashDigits);
}

std::uint64_t DescriptionHash(std::string_view line) {
  const std::string_view description = DescriptionColumns(line);
  std::uint64_t hash = Fnv1a64(description);
  for (std::size_t blank = description.size(); blank < kDescriptionLength; ++blank) hash = Fnv1a64(" ", hash);
  return hash;
}

std::vector<std::string_view> CurrentStems(std::string_view bytes, const NameLookup& lookup, unsigned threads) {
  std::vector<std::string_view> stems(lookup.Records.size());
  // The records lie in the file's order, not the table's: a cache miss at
  // nearly every one, which threads wait out side by side.
  ParallelFor(stems.size(), kRecordsAtOnce * kLeastRunsPerThread, kRecordsAtOnce, threads,
              [&](std::size_t first, std::size_t last) {
                for (std::size_t at = first; at < last; ++at) {
                  if (lookup.Records[at].Current != kNoRecord)
                    stems[at] = RecordStem(bytes, lookup.Records[at].Current);
                }
              });
  return stems;
}

NameMapRead ReadNameMap(FileService& files) {
  FileContents contents = files.ReadWholeFile(std::string(kNameMapFileName));
  if (contents.Error) return {{}, contents.Error};
  if (!contents.Bytes.starts_with(kHeader1) && !contents.Bytes.starts_with(kHeader2)) return {};
  return {std::move(contents.Bytes), {}};
}

}  // namespace kaldrex
