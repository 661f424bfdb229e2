#include "catalogue/carry_over.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "catalogue/list_file.h"
#include "catalogue/name_map.h"
#include "catalogue/name_positions.h"
#include "catalogue/short_names.h"

namespace kaldrex {
namespace {

// A catalogue stem (1-8 bytes, no NUL) as one number, for counting distinct
// ones in little room.
std::uint64_t PackedStem(std::string_view stem) {
  std::uint64_t packed = 0;
  for (std::size_t i = 0; i < kStemLength; ++i)
    packed = (packed << 8) | (i < stem.size() ? static_cast<unsigned char>(stem[i]) : 0u);
  return packed;
}

}  // namespace

CarryOverCounts CarryOverDescriptions(std::string_view list_bytes, std::vector<WorksheetEntry>& scan,
                                      std::string_view names_bytes, const NameLookup& names, CarryOverUse use,
                                      const CancelToken* cancel) {
  const bool by_records = names.Kind == NameMapKind::kVersion2;
  const auto has_records = [&](std::uint32_t at) { return by_records && names.Records[at].Any(); };
  // Whether the line of an entry's name goes to it for that name alone.
  const auto goes_by_name = [&](std::uint32_t at) {
    if (names.Kind == NameMapKind::kNone) return true;
    if (names.Kind == NameMapKind::kVersion1 && scan[at].NameKept) return true;
    return !names.Whole && !names.Records[at].Any();
  };

  const auto name_of = [&scan](std::uint32_t at) -> std::string_view { return scan[at].Name; };
  NamePositions by_name(scan.size());
  for (std::size_t at = 0; at < scan.size(); ++at)
    by_name.Insert(scan[at].Name, static_cast<std::uint32_t>(at), name_of);

  // The vouching records of the entries: position 2 * entry for its current
  // record, 2 * entry + 1 for its previous one. Most have the stem their
  // entry has now, and a line finds them through the entry of its name; the
  // others are indexed by the key of the line they describe. A key that two
  // of those claim is marked, and owned by neither.
  const auto record_of = [&](std::uint32_t position) {
    const EntryNameRecords& records = names.Records[position / 2];
    return position % 2 == 0 ? records.Current : records.Previous;
  };
  const auto key_at = [&](std::uint32_t position) -> std::string_view {
    return RecordKey(names_bytes, record_of(position));
  };
  // A record vouches for the lines of its key, an 'N' record for those but
  // the one whose description it names by its hash.
  const auto has_record = [&](std::uint32_t position) { return record_of(position) != kNoRecord; };
  const auto vouches = [&](std::uint32_t position) {
    return has_record(position) && RecordVouches(names_bytes, record_of(position));
  };
  const auto elsewhere = [&](std::uint32_t position) {
    const std::string_view name = scan[position / 2].Name;
    return RecordStem(names_bytes, record_of(position)) != name.substr(0, name.find('.'));
  };
  std::size_t vouching = 0;
  std::size_t vouching_elsewhere = 0;
  for (std::uint32_t position = 0; by_records && position < 2 * scan.size(); ++position) {
    if (!has_record(position)) continue;
    ++vouching;
    if (vouches(position) && elsewhere(position)) ++vouching_elsewhere;
  }
  NamePositions by_key(vouching_elsewhere);
  std::vector<bool> claimed_twice(vouching_elsewhere > 0 ? 2 * scan.size() : 0, false);
  for (std::uint32_t position = 0; vouching_elsewhere > 0 && position < 2 * scan.size(); ++position) {
    if (!vouches(position) || !elsewhere(position)) continue;
    const auto [owner, inserted] = by_key.Insert(key_at(position), position, key_at);
    if (!inserted && owner / 2 != position / 2) claimed_twice[owner] = true;
  }

  // The stored name of a line, with ".WK1", and its key.
  using NameBuffer = std::array<char, kStemLength + kStoredExtension.size()>;
  struct LineId {
    bool NamesWorksheet = false;
    NameBuffer Name;
    std::size_t NameLength = 0;
    std::uint32_t NameHash = 0;
    LineKey Key;
    std::uint32_t KeyHash = 0;
    std::string_view NameView() const { return {Name.data(), NameLength}; }
  };
  const auto identify = [&](std::string_view line, LineId& id) {
    const std::string_view stem = NameColumn(line);
    id.NamesWorksheet = IsCatalogueStem(stem);
    if (!id.NamesWorksheet) return;
    const std::size_t stem_length = stem.copy(id.Name.data(), kStemLength);
    kStoredExtension.copy(id.Name.data() + stem_length, kStoredExtension.size());
    id.NameLength = stem_length + kStoredExtension.size();
    id.NameHash = NamePositions::HashOf(id.NameView());
    by_name.Prefetch(id.NameHash);
    if (vouching == 0) return;
    id.Key = KeyOfLine(line);
    id.KeyHash = NamePositions::HashOf(id.Key.View());
    if (vouching_elsewhere > 0) by_key.Prefetch(id.KeyHash);
  };
  // The entry that owns a line, if any, and the entry of its name, if any.
  struct Owner {
    std::uint32_t Entry = NamePositions::kNone;
    std::uint32_t Named = NamePositions::kNone;
  };
  const auto owner_of = [&](const LineId& id, std::string_view line) {
    Owner owner;
    owner.Named = by_name.Find(id.NameView(), id.NameHash, name_of);
    if (vouching > 0) {
      // The entry of its name, by a record under that name; any other by a
      // record under another: two of them own it neither.
      bool claimed = false;
      std::uint32_t claimant = NamePositions::kNone;
      if (owner.Named != NamePositions::kNone) {
        for (const std::uint32_t position : {2 * owner.Named, 2 * owner.Named + 1}) {
          if (!has_record(position) || key_at(position) != id.Key.View() ||
              !RecordVouchesFor(names_bytes, record_of(position), line))
            continue;
          claimed = true;
          claimant = owner.Named;
        }
      }
      if (vouching_elsewhere > 0) {
        if (const std::uint32_t position = by_key.Find(id.Key.View(), id.KeyHash, key_at);
            position != NamePositions::kNone) {
          if (claimed_twice[position] || claimed) return owner;
          claimed = true;
          claimant = position / 2;
        }
      }
      if (claimed) {
        owner.Entry = claimant;
        return owner;
      }
    }
    if (owner.Named != NamePositions::kNone && goes_by_name(owner.Named)) owner.Entry = owner.Named;
    return owner;
  };

  std::vector<bool> took(scan.size(), false);
  std::size_t untaken_lines = 0;
  // Lines are taken a few behind the walk, in the same order: the slots and
  // then the entry each one needs are asked for while it waits, as the
  // entries are met in no useful order and each would wait on cache misses.
  struct HeldLine {
    std::array<char, kListLineLength> Text;
    std::size_t Length = 0;
    LineId Id;
  };
  constexpr std::size_t kLinesAhead = 16;
  std::array<HeldLine, kLinesAhead> held;
  const auto take = [&](const HeldLine& line) {
    if (!line.Id.NamesWorksheet) return;
    const std::string_view text(line.Text.data(), line.Length);
    const Owner owner = owner_of(line.Id, text);
    if (owner.Entry == NamePositions::kNone) {
      ++untaken_lines;
      if (owner.Named == NamePositions::kNone) return;
      // Its entry's new line would have this key: should this list stay,
      // that entry's new record must not give it this line.
      WorksheetEntry& named = scan[owner.Named];
      const std::string_view name = named.Name;
      if (!named.LineShared && KeyOfEntry(name.substr(0, name.find('.')), named) == KeyOfLine(text)) {
        named.LineShared = true;
        named.SharedDescription = DescriptionHash(text);
      }
      return;
    }
    WorksheetEntry& entry = scan[owner.Entry];
    if (use == CarryOverUse::kDescriptions) entry.Description = DescriptionColumns(text);
    entry.TakenLine = KeyOfLine(text);
    took[owner.Entry] = true;
  };
  std::size_t arrived = 0;
  ForEachEntryLine(list_bytes, [&](std::string_view line) {
    ThrowIfCancelled(cancel);
    HeldLine& slot = held[arrived % kLinesAhead];
    if (arrived >= kLinesAhead) take(slot);
    slot.Length = line.copy(slot.Text.data(), slot.Text.size());
    identify(line, slot.Id);
    if (arrived >= kLinesAhead / 2) {
      const HeldLine& halfway = held[(arrived - kLinesAhead / 2) % kLinesAhead];
      if (halfway.Id.NamesWorksheet) {
        const std::uint32_t first = by_name.FirstPosition(halfway.Id.NameHash);
        if (first != NamePositions::kNone) PrefetchEntry(scan[first]);
      }
    }
    ++arrived;
  });
  for (std::size_t k = arrived - std::min(arrived, kLinesAhead); k < arrived; ++k) take(held[k % kLinesAhead]);
  CarryOverCounts counts;
  for (std::size_t at = 0; at < scan.size(); ++at) {
    if (!took[at]) continue;
    ++counts.Kept;
    if (use == CarryOverUse::kDescriptions) scan[at].IsNew = false;
  }
  if (use == CarryOverUse::kOwnersOnly) counts.Kept = 0;
  if (untaken_lines == 0) return counts;

  // The names gone, each counted once: a list edited by hand may name one
  // twice. A name a present file has, whose line was only in doubt, is not
  // one gone.
  std::vector<std::uint64_t> gone;
  gone.reserve(untaken_lines);
  LineId id;
  ForEachEntryLine(list_bytes, [&](std::string_view line) {
    ThrowIfCancelled(cancel);
    identify(line, id);
    if (!id.NamesWorksheet) return;
    const Owner owner = owner_of(id, line);
    if (owner.Entry != NamePositions::kNone) return;
    if (owner.Named != NamePositions::kNone &&
        (goes_by_name(owner.Named) || (has_records(owner.Named) && !took[owner.Named])))
      return;
    gone.push_back(PackedStem(NameColumn(line)));
  });
  std::sort(gone.begin(), gone.end());
  counts.Dropped = static_cast<std::size_t>(std::unique(gone.begin(), gone.end()) - gone.begin());
  return counts;
}

}  // namespace kaldrex
