#include "catalogue/carry_over.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numeric>
#include <string>
#include <string_view>

#include "catalogue/list_file.h"
#include "catalogue/name_map.h"
#include "catalogue/name_position_parts.h"
#include "catalogue/name_positions.h"
#include "catalogue/short_names.h"
#include "platform/work_sharing.h"

namespace kaldrex {
namespace {

// Lines are walked in blocks of about this many stored lines (of 80 bytes),
// one block a claim, and entries looked at this many a claim. A list shorter
// than two blocks is done on one thread: a thread costs more to start than
// so few lines take (about half a millisecond a block).
constexpr std::size_t kLinesAtOnce = 2048;
constexpr std::size_t kBytesAtOnce = kLinesAtOnce * (kEntryLineLength + 2);
constexpr std::size_t kEntriesAtOnce = 2048;

// A catalogue stem (1-8 bytes, no NUL) as one number, for counting distinct
// ones in little room.
std::uint64_t PackedStem(std::string_view stem) {
  std::uint64_t packed = 0;
  for (std::size_t i = 0; i < kStemLength; ++i)
    packed = (packed << 8) | (i < stem.size() ? static_cast<unsigned char>(stem[i]) : 0u);
  return packed;
}

// A line that an entry owns or would share, as the first walk leaves it for
// the second: the entry, and where the line's text is in its block, with
// what the line is to the entry.
struct TakenLineAt {
  std::uint32_t Entry = 0;
  std::uint32_t Where = 0;
};
constexpr std::uint32_t kConverted = std::uint32_t{1} << 31;  // in the block's converted lines, not its bytes
constexpr std::uint32_t kShared = std::uint32_t{1} << 30;     // Entry would share it; otherwise it owns it
constexpr std::uint32_t kOffsetBits = kShared - 1;
static_assert(kListLineLength <= 255);

// A block of the entry lines, those that begin from Begin to before End,
// and what the first walk found in it. Lines converted from UTF-8 (rare)
// are kept aside, each after a byte of its length: their text is nowhere in
// the bytes.
struct LineBlock {
  std::size_t Begin = 0;
  std::size_t End = 0;
  std::vector<TakenLineAt> Taken;
  std::string Converted;
  std::size_t Untaken = 0;  // lines that name a worksheet and that nobody owns
};

}  // namespace

CarryOverCounts CarryOverDescriptions(std::string_view list_bytes, std::vector<WorksheetEntry>& scan,
                                      std::string_view names_bytes, const NameLookup& names, CarryOverUse use,
                                      const CancelToken* cancel, unsigned threads,
                                      const std::function<void()>& names_read) {
  const bool by_records = names.Kind == NameMapKind::kVersion2;
  const auto has_records = [&](std::uint32_t at) { return by_records && names.Records[at].Any(); };
  // Whether the line of an entry's name goes to it for that name alone.
  const auto goes_by_name = [&](std::uint32_t at) {
    if (names.Kind == NameMapKind::kNone) return true;
    if (names.Kind == NameMapKind::kVersion1 && scan[at].NameKept) return true;
    return !names.Whole && !names.Records[at].Any();
  };
  const std::string_view data = EntryLineBytes(list_bytes);
  // No line: nothing to carry over, nor any name gone.
  if (data.empty()) return {};
  // One thread for a short list; the tables over the scan are filled on as
  // many as the lines are walked on.
  const std::size_t blocks = threads > 1 ? std::max<std::size_t>(1, data.size() / kBytesAtOnce) : 1;
  const auto used = static_cast<unsigned>(std::min<std::size_t>(threads, blocks));
  const auto parallel_for = [used](std::size_t items, std::size_t at_once,
                                   const std::function<void(std::size_t, std::size_t)>& body) {
    ParallelFor(items, at_once, at_once, used, body);
  };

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
  const auto name_of = [&scan](std::uint32_t at) -> std::string_view { return scan[at].Name; };

  // The hash of each entry's name, and in blocks of entries, the records
  // there are and those that vouch elsewhere, with the hashes of their keys.
  struct EntryBlock {
    std::size_t Records = 0;
    std::vector<std::uint32_t> Elsewhere;
    std::vector<std::uint32_t> KeyHashes;
  };
  std::vector<std::uint32_t> name_hashes(scan.size());
  std::vector<EntryBlock> entry_blocks((scan.size() + kEntriesAtOnce - 1) / kEntriesAtOnce);
  parallel_for(scan.size(), kEntriesAtOnce, [&](std::size_t first, std::size_t last) {
    for (std::size_t at = first; at < last; ++at) name_hashes[at] = NamePositions::HashOf(scan[at].Name);
    if (!by_records) return;
    EntryBlock& block = entry_blocks[first / kEntriesAtOnce];
    // The records are met in no useful order: each is asked for a few ahead.
    constexpr std::uint32_t kRecordsAhead = 16;
    const auto ask = [&](std::uint32_t position) {
      if (position < 2 * last && has_record(position)) __builtin_prefetch(names_bytes.data() + record_of(position));
    };
    for (auto position = static_cast<std::uint32_t>(2 * first); position < 2 * first + kRecordsAhead; ++position)
      ask(position);
    for (auto position = static_cast<std::uint32_t>(2 * first); position < 2 * last; ++position) {
      ask(position + kRecordsAhead);
      if (!has_record(position)) continue;
      ++block.Records;
      if (!vouches(position) || !elsewhere(position)) continue;
      block.Elsewhere.push_back(position);
      block.KeyHashes.push_back(NamePositions::HashOf(key_at(position)));
    }
  });
  NamePositionParts by_name(scan.size(), PartsFor(scan.size(), used));
  FillParts(
      by_name, scan.size(), [&](std::size_t at) { return name_hashes[at]; },
      [&](std::size_t at) { __builtin_prefetch(&scan[at].Name); }, used,
      [&](NamePositions& part, std::size_t at) {
        (void)part.InsertPosition(name_hashes[at], static_cast<std::uint32_t>(at), name_of);  // names are distinct
      });
  std::vector<std::uint32_t>().swap(name_hashes);

  std::size_t vouching = 0;
  std::vector<std::uint32_t> elsewhere_positions;
  std::vector<std::uint32_t> key_hashes;
  for (EntryBlock& block : entry_blocks) {
    vouching += block.Records;
    elsewhere_positions.insert(elsewhere_positions.end(), block.Elsewhere.begin(), block.Elsewhere.end());
    key_hashes.insert(key_hashes.end(), block.KeyHashes.begin(), block.KeyHashes.end());
  }
  std::vector<EntryBlock>().swap(entry_blocks);
  const std::size_t vouching_elsewhere = elsewhere_positions.size();
  // Marked on the thread that fills the part of the key: each a byte of its own.
  std::vector<std::uint8_t> claimed_twice(vouching_elsewhere > 0 ? 2 * scan.size() : 0, 0);
  NamePositionParts by_key(vouching_elsewhere, PartsFor(vouching_elsewhere, used));
  FillParts(
      by_key, vouching_elsewhere, [&](std::size_t k) { return key_hashes[k]; },
      [&](std::size_t k) { __builtin_prefetch(names_bytes.data() + record_of(elsewhere_positions[k])); }, used,
      [&](NamePositions& part, std::size_t k) {
        const std::uint32_t position = elsewhere_positions[k];
        const auto [kept, inserted] = part.InsertPosition(key_hashes[k], position, key_at);
        if (!inserted && kept / 2 != position / 2) claimed_twice[kept] = 1;
      });
  std::vector<std::uint32_t>().swap(elsewhere_positions);
  std::vector<std::uint32_t>().swap(key_hashes);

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
          if (claimed_twice[position] != 0 || claimed) return owner;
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
  // Whether the entry of a line's name, which does not own it, would have a
  // new line of its key: should this list stay, that entry's new record must
  // not give it this line. What this reads of the entry the carry-over never
  // changes.
  const auto would_share = [&](std::uint32_t named, std::string_view line) {
    const WorksheetEntry& entry = scan[named];
    const std::string_view name = entry.Name;
    return KeyOfEntry(name.substr(0, name.find('.')), entry) == KeyOfLine(line);
  };

  // The walks over the entry lines go in blocks, on several threads, and
  // only read. In a block, lines are settled a few behind the walk, in the
  // same order: the slots and then the entry each one needs are asked for
  // while it waits, as the entries are met in no useful order and each
  // would wait on cache misses. settle(line, where, owner) is given the
  // line's text, its offset in the block (kConverted when it is not in the
  // bytes), and its owner; only lines that name a worksheet are settled.
  std::vector<LineBlock> line_blocks(blocks);
  for (std::size_t block = 0; block < blocks; ++block) {
    line_blocks[block].Begin = ListLineStartFrom(data, block * kBytesAtOnce);
    if (block > 0) line_blocks[block - 1].End = line_blocks[block].Begin;
  }
  line_blocks.back().End = data.size();
  const auto walk = [&](const auto& settle) {
    parallel_for(blocks, 1, [&](std::size_t first, std::size_t last) {
      struct HeldLine {
        std::array<char, kListLineLength> Text;
        std::size_t Length = 0;
        std::uint32_t Where = 0;
        LineId Id;
      };
      constexpr std::size_t kLinesAhead = 16;
      std::array<HeldLine, kLinesAhead> held;
      const auto take = [&](std::size_t block_at, const HeldLine& line) {
        if (!line.Id.NamesWorksheet) return;
        const std::string_view text(line.Text.data(), line.Length);
        settle(block_at, text, line.Where, owner_of(line.Id, text));
      };
      for (std::size_t block_at = first; block_at < last; ++block_at) {
        const LineBlock& block = line_blocks[block_at];
        const std::string_view bytes = data.substr(block.Begin, block.End - block.Begin);
        std::size_t arrived = 0;
        ForEachListLine(bytes, kListLineLength, [&](std::string_view line) {
          ThrowIfCancelled(cancel);
          HeldLine& slot = held[arrived % kLinesAhead];
          if (arrived >= kLinesAhead) take(block_at, slot);
          slot.Length = line.copy(slot.Text.data(), slot.Text.size());
          const bool in_bytes =
              !std::less<>()(line.data(), bytes.data()) && std::less<>()(line.data(), bytes.data() + bytes.size());
          slot.Where = in_bytes ? static_cast<std::uint32_t>(line.data() - bytes.data()) : kConverted;
          identify(line, slot.Id);
          if (arrived >= kLinesAhead / 2) {
            const LineId& halfway = held[(arrived - kLinesAhead / 2) % kLinesAhead].Id;
            if (halfway.NamesWorksheet) {
              const std::uint32_t entry = by_name.FirstPosition(halfway.NameHash);
              if (entry != NamePositions::kNone) {
                PrefetchEntry(scan[entry]);
                if (by_records) __builtin_prefetch(&names.Records[entry]);
              }
            }
          }
          // Then the record that entry has, which the owner is found by.
          if (by_records && arrived >= kLinesAhead * 3 / 4) {
            const LineId& later = held[(arrived - kLinesAhead * 3 / 4) % kLinesAhead].Id;
            if (later.NamesWorksheet) {
              const std::uint32_t entry = by_name.FirstPosition(later.NameHash);
              if (entry != NamePositions::kNone && names.Records[entry].Current != kNoRecord)
                __builtin_prefetch(names_bytes.data() + names.Records[entry].Current);
            }
          }
          ++arrived;
        });
        for (std::size_t k = arrived - std::min(arrived, kLinesAhead); k < arrived; ++k)
          take(block_at, held[k % kLinesAhead]);
      }
    });
  };

  // The first walk: the lines each entry owns or would share, and how many
  // lines nobody owns.
  walk([&](std::size_t block_at, std::string_view line, std::uint32_t where, const Owner& owner) {
    LineBlock& block = line_blocks[block_at];
    std::uint32_t entry = owner.Entry;
    if (entry == NamePositions::kNone) {
      ++block.Untaken;
      if (owner.Named == NamePositions::kNone || !would_share(owner.Named, line)) return;
      entry = owner.Named;
      where |= kShared;
    }
    if ((where & kConverted) != 0) {
      where = kConverted | (where & kShared) | static_cast<std::uint32_t>(block.Converted.size());
      block.Converted.push_back(static_cast<char>(line.size()));
      block.Converted.append(line);
    }
    if (block.Taken.empty()) block.Taken.reserve((block.End - block.Begin) / (kEntryLineLength + 2) + 1);
    block.Taken.push_back({entry, where});
  });
  // What a block's lines take is kept to its size: lines may be far shorter
  // than estimated.
  for (LineBlock& block : line_blocks)
    if (block.Taken.capacity() > block.Taken.size() + block.Taken.size() / 4) block.Taken.shrink_to_fit();
  const auto text_of = [&](const LineBlock& block, std::uint32_t where) {
    const std::size_t offset = where & kOffsetBits;
    if ((where & kConverted) != 0)
      return std::string_view(block.Converted).substr(offset + 1, static_cast<unsigned char>(block.Converted[offset]));
    const std::string_view rest = data.substr(block.Begin + offset, kListLineLength);
    const void* const cr = std::memchr(rest.data(), '\r', rest.size());
    const void* const lf = std::memchr(rest.data(), '\n', rest.size());
    const char* const end = std::min(cr != nullptr ? static_cast<const char*>(cr) : rest.end(),
                                     lf != nullptr ? static_cast<const char*>(lf) : rest.end());
    return rest.substr(0, static_cast<std::size_t>(end - rest.data()));
  };

  // Which entries take a line is known from the first walk, before any of
  // them is written: the counts, which want the names file once more, come
  // first, and then the names file may go. A complete update reads every
  // description afresh, and counts nothing.
  CarryOverCounts counts;
  if (use == CarryOverUse::kDescriptions) {
    std::vector<std::uint8_t> took(scan.size(), 0);
    for (const LineBlock& block : line_blocks)
      for (const TakenLineAt& line : block.Taken)
        if ((line.Where & kShared) == 0) took[line.Entry] = 1;
    counts.Kept = static_cast<std::size_t>(std::count(took.begin(), took.end(), std::uint8_t{1}));

    // The names gone, each counted once: a list edited by hand may name one
    // twice. A name a present file has, whose line was only in doubt, is not
    // one gone. Each block puts its names in its own share of the room, which
    // has a place for every line nobody owns; the places left are 0, no stem.
    std::vector<std::size_t> shares(blocks + 1, 0);
    for (std::size_t block = 0; block < blocks; ++block) shares[block + 1] = shares[block] + line_blocks[block].Untaken;
    if (shares.back() > 0) {
      std::vector<std::uint64_t> gone(shares.back(), 0);
      std::vector<std::size_t> put(shares.begin(), shares.end() - 1);
      walk([&](std::size_t block_at, std::string_view line, std::uint32_t, const Owner& owner) {
        if (owner.Entry != NamePositions::kNone) return;
        if (owner.Named != NamePositions::kNone &&
            (goes_by_name(owner.Named) || (has_records(owner.Named) && took[owner.Named] == 0)))
          return;
        gone[put[block_at]++] = PackedStem(NameColumn(line));
      });
      std::sort(gone.begin(), gone.end());
      gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
      counts.Dropped = gone.size() - (gone.front() == 0 ? 1 : 0);
    }
  }
  if (names_read) names_read();

  // The second walk writes what the first found, each entry of the scan
  // from one thread only, which takes its lines in order: the last line an
  // entry owns counts, the first that it would share.
  const std::size_t parts = used;
  ParallelFor(parts, 1, 1, used, [&](std::size_t first, std::size_t last) {
    for (std::size_t part = first; part < last; ++part) {
      const std::size_t begin = scan.size() * part / parts;
      const std::size_t end = scan.size() * (part + 1) / parts;
      // Entries are asked for a few lines ahead of their writes, as in the first walk.
      struct Pending {
        const LineBlock* Block;
        TakenLineAt Line;
      };
      constexpr std::size_t kWritesAhead = 8;
      std::array<Pending, kWritesAhead> pending;
      std::size_t queued = 0;
      const auto write = [&](const Pending& line) {
        ThrowIfCancelled(cancel);
        const std::string_view text = text_of(*line.Block, line.Line.Where);
        WorksheetEntry& entry = scan[line.Line.Entry];
        if ((line.Line.Where & kShared) != 0) {
          if (!entry.LineShared) {
            entry.LineShared = true;
            entry.SharedDescription = DescriptionHash(text);
          }
          return;
        }
        if (use == CarryOverUse::kDescriptions) {
          entry.Description = DescriptionColumns(text);
          entry.IsNew = false;
        }
        entry.TakenLine = KeyOfLine(text);
      };
      for (const LineBlock& block : line_blocks) {
        for (const TakenLineAt& line : block.Taken) {
          if (line.Entry < begin || line.Entry >= end) continue;
          Pending& slot = pending[queued % kWritesAhead];
          if (queued >= kWritesAhead) write(slot);
          slot = {&block, line};
          PrefetchEntry(scan[line.Entry]);
          if ((line.Where & kConverted) == 0) {
            const char* const text = data.data() + block.Begin + (line.Where & kOffsetBits);
            __builtin_prefetch(text);
            __builtin_prefetch(text + kListLineLength - 1);
          }
          ++queued;
        }
      }
      for (std::size_t k = queued - std::min(queued, kWritesAhead); k < queued; ++k) write(pending[k % kWritesAhead]);
    }
  });
  return counts;
}

}  // namespace kaldrex
