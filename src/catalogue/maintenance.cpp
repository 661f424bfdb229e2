#include "catalogue/maintenance.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "catalogue/list_file.h"
#include "catalogue/name_positions.h"
#include "catalogue/short_names.h"

namespace kaldrex {

// std::string orders its characters as unsigned bytes with a prefix first,
// which is the catalogue's order.
static_assert(std::char_traits<char>::lt('A', '\x80'));
static_assert(std::string_view("\xE9") > std::string_view("z"));
static_assert(std::string_view("A") < std::string_view("A1"));

namespace {

// Asks for every cache line of entry to be fetched.
void PrefetchEntry(const WorksheetEntry& entry) {
  constexpr std::size_t kLine = 64;
  const char* const first = reinterpret_cast<const char*>(&entry);
  for (std::size_t offset = 0; offset < sizeof entry; offset += kLine) __builtin_prefetch(first + offset);
  __builtin_prefetch(first + sizeof entry - 1);
}

constexpr std::size_t kLongestStem = kNameColumns;

// A catalogue stem (1-8 bytes, no NUL) as one number, for counting distinct
// ones in little room.
std::uint64_t PackedStem(std::string_view stem) {
  std::uint64_t packed = 0;
  for (std::size_t i = 0; i < kLongestStem; ++i)
    packed = (packed << 8) | (i < stem.size() ? static_cast<unsigned char>(stem[i]) : 0u);
  return packed;
}

// What SortEntries orders by: the first eight bytes as one number (zeros after
// a shorter name) decide most comparisons without touching the entries.
struct SortKey {
  std::uint64_t Head;
  std::uint32_t Length;  // up to 9: 9 stands for any longer name
  std::uint32_t Position;
};

constexpr std::size_t kHeadBytes = 8;

SortKey KeyOf(const std::string& name, std::size_t position) {
  std::uint64_t Head = 0;
  const std::size_t bytes = std::min(name.size(), kHeadBytes);
  for (std::size_t i = 0; i < bytes; ++i)
    Head |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * (kHeadBytes - 1 - i));
  return {Head, static_cast<std::uint32_t>(std::min(name.size(), kHeadBytes + 1)),
          static_cast<std::uint32_t>(position)};
}

// Orders keys of names up to eight bytes by Head, then Length, then position:
// one counting pass per byte, the least significant first, each keeping the
// order of the last, so keys made in position order keep it among equals. A
// byte every key shares is skipped.
void RadixSort(std::vector<SortKey>& keys) {
  std::vector<SortKey> sorted(keys.size());
  const auto pass = [&](const auto& digit_of) {
    std::array<std::size_t, 256> start{};
    for (const SortKey& key : keys) ++start[digit_of(key)];
    if (std::find(start.begin(), start.end(), keys.size()) != start.end()) return;
    std::size_t total = 0;
    for (std::size_t& count : start) total += std::exchange(count, total);
    for (const SortKey& key : keys) sorted[start[digit_of(key)]++] = key;
    keys.swap(sorted);
  };
  pass([](const SortKey& key) { return static_cast<std::uint8_t>(key.Length); });
  for (std::size_t byte = 0; byte < kHeadBytes; ++byte)
    pass([byte](const SortKey& key) { return static_cast<std::uint8_t>(key.Head >> (8 * byte)); });
}

}  // namespace

CarryOverCounts CarryOverDescriptions(std::string_view list_bytes, std::vector<WorksheetEntry>& scan,
                                      CarryOverMatch match) {
  const auto name_of = [&scan](std::uint32_t at) -> std::string_view { return scan[at].Name; };
  NamePositions by_name(scan.size());
  for (std::size_t at = 0; at < scan.size(); ++at) by_name.Insert(scan[at].Name, static_cast<std::uint32_t>(at), name_of);

  // The entry a stored name goes to, or kNone; nothing for a line that names
  // no possible worksheet.
  struct Target {
    bool names_worksheet = false;
    std::uint32_t entry = NamePositions::kNone;
  };
  const auto target_named = [&](std::string_view name, std::uint32_t hash) {
    const std::uint32_t at = by_name.Find(name, hash, name_of);
    if (at != NamePositions::kNone && match == CarryOverMatch::kKeptNames && !scan[at].NameKept)
      return Target{true, NamePositions::kNone};
    return Target{true, at};
  };
  // The stored name of a line, with ".WK1", into buffer; false when the line
  // names no possible worksheet.
  using NameBuffer = std::array<char, kLongestStem + kStoredExtension.size()>;
  const auto stored_name = [](std::string_view line, NameBuffer& buffer, std::size_t& length) {
    const std::string_view stem = NameColumn(line);
    if (!IsCatalogueStem(stem)) return false;
    const std::size_t stem_length = stem.copy(buffer.data(), kLongestStem);
    kStoredExtension.copy(buffer.data() + stem_length, kStoredExtension.size());
    length = stem_length + kStoredExtension.size();
    return true;
  };
  NameBuffer name_buffer;
  const auto target_of = [&](std::string_view line) {
    std::size_t length = 0;
    if (!stored_name(line, name_buffer, length)) return Target{};
    const std::string_view name(name_buffer.data(), length);
    return target_named(name, NamePositions::HashOf(name));
  };

  std::vector<bool> took(scan.size(), false);
  std::size_t untaken_lines = 0;
  // Lines are taken a few behind the walk, in the same order: the slot and
  // then the entry each one needs are asked for while it waits, as the
  // entries are met in no useful order and each would wait on cache misses.
  struct HeldLine {
    std::array<char, kListLineLength> Text;
    std::size_t Length = 0;
    NameBuffer Name;
    std::size_t NameLength = 0;
    bool NamesWorksheet = false;
    std::uint32_t Hash = 0;
  };
  constexpr std::size_t kLinesAhead = 16;
  std::array<HeldLine, kLinesAhead> held;
  const auto take = [&](const HeldLine& line) {
    if (!line.NamesWorksheet) return;
    const Target target = target_named(std::string_view(line.Name.data(), line.NameLength), line.Hash);
    if (target.entry == NamePositions::kNone) {
      ++untaken_lines;
      return;
    }
    scan[target.entry].Description = DescriptionColumns(std::string_view(line.Text.data(), line.Length));
    took[target.entry] = true;
  };
  std::size_t arrived = 0;
  ForEachEntryLine(list_bytes, [&](std::string_view line) {
    HeldLine& slot = held[arrived % kLinesAhead];
    if (arrived >= kLinesAhead) take(slot);
    slot.Length = line.copy(slot.Text.data(), slot.Text.size());
    slot.NamesWorksheet = stored_name(line, slot.Name, slot.NameLength);
    if (slot.NamesWorksheet) {
      slot.Hash = NamePositions::HashOf(std::string_view(slot.Name.data(), slot.NameLength));
      by_name.Prefetch(slot.Hash);
    }
    if (arrived >= kLinesAhead / 2) {
      const HeldLine& halfway = held[(arrived - kLinesAhead / 2) % kLinesAhead];
      if (halfway.NamesWorksheet) {
        const std::uint32_t first = by_name.FirstPosition(halfway.Hash);
        if (first != NamePositions::kNone) PrefetchEntry(scan[first]);
      }
    }
    ++arrived;
  });
  for (std::size_t k = arrived - std::min(arrived, kLinesAhead); k < arrived; ++k) take(held[k % kLinesAhead]);
  CarryOverCounts counts;
  for (std::size_t at = 0; at < scan.size(); ++at) {
    if (!took[at]) continue;
    scan[at].IsNew = false;
    ++counts.Kept;
  }
  if (untaken_lines == 0) return counts;

  // The names gone, each counted once: a list edited by hand may name one twice.
  std::vector<std::uint64_t> gone;
  gone.reserve(untaken_lines);
  ForEachEntryLine(list_bytes, [&](std::string_view line) {
    const Target target = target_of(line);
    if (target.names_worksheet && target.entry == NamePositions::kNone) gone.push_back(PackedStem(NameColumn(line)));
  });
  std::sort(gone.begin(), gone.end());
  counts.Dropped = static_cast<std::size_t>(std::unique(gone.begin(), gone.end()) - gone.begin());
  return counts;
}

void StripExtensions(std::vector<WorksheetEntry>& entries) {
  for (WorksheetEntry& entry : entries) {
    if (const std::size_t dot = entry.Name.find('.'); dot != std::string::npos) entry.Name.erase(dot, 4);
  }
}

void SortEntries(std::vector<WorksheetEntry>& entries) {
  // Sorts small keys, then moves each entry once: cheaper than comparing and
  // moving whole entries at every step. The position breaks ties, so the
  // order is total and equal names keep theirs.
  std::vector<SortKey> keys;
  keys.reserve(entries.size());
  bool all_short = true;
  for (std::size_t at = 0; at < entries.size(); ++at) {
    keys.push_back(KeyOf(entries[at].Name, at));
    all_short = all_short && keys.back().Length <= kHeadBytes;
  }
  if (all_short) {
    RadixSort(keys);  // the catalogue's names, up to eight bytes once stripped
  } else {
    std::sort(keys.begin(), keys.end(), [&entries](const SortKey& a, const SortKey& b) {
      if (a.Head != b.Head) return a.Head < b.Head;
      if (a.Length <= kHeadBytes && b.Length <= kHeadBytes) {
        // Equal heads of names this short differ at most in trailing zeros.
        if (a.Length != b.Length) return a.Length < b.Length;
      } else if (const int order = entries[a.Position].Name.compare(entries[b.Position].Name); order != 0) {
        return order < 0;
      }
      return a.Position < b.Position;
    });
  }
  // keys[k].position is the position of the entry that belongs at k; each
  // cycle of the permutation is followed once, and placed positions are
  // marked by keys[k].position == k. The entries are read in no useful order,
  // so the next one (and its key) is asked for early: its cache misses
  // overlap the move at hand.
  for (std::size_t start = 0; start < keys.size(); ++start) {
    if (keys[start].Position == start) continue;
    WorksheetEntry held = std::move(entries[start]);
    std::size_t at = start;
    while (keys[at].Position != start) {
      const std::size_t from = keys[at].Position;
      const std::size_t next = keys[from].Position;
      PrefetchEntry(entries[next]);
      __builtin_prefetch(&keys[next]);
      entries[at] = std::move(entries[from]);
      keys[at].Position = static_cast<std::uint32_t>(at);
      at = from;
    }
    entries[at] = std::move(held);
    keys[at].Position = static_cast<std::uint32_t>(at);
  }
}

}  // namespace kaldrex
