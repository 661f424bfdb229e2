#pragma once
// A NamePositions split by hash into parts, so that several threads can fill
// one index at once: each part is filled by one thread alone, and every name
// goes to the part its hash tells. Within a part names go in in the order
// given, as they would into one NamePositions, so an index whose inserts
// decide nothing by their order comes out the same for any number of parts.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "catalogue/name_positions.h"
#include "platform/work_sharing.h"

namespace kaldrex {

class NamePositionParts {
 public:
  // Room for expected names in all, shared among parts parts (at least one).
  NamePositionParts(std::size_t expected, unsigned parts) {
    const unsigned count = parts == 0 ? 1 : parts;
    Parts_.reserve(count);
    for (unsigned part = 0; part < count; ++part) Parts_.emplace_back(expected / count + 1);
  }

  unsigned Parts() const { return static_cast<unsigned>(Parts_.size()); }

  // The part of a name of this hash: its high bits, as a part's slots are
  // told by the low ones.
  unsigned PartOf(std::uint32_t hash) const {
    return static_cast<unsigned>((std::uint64_t{hash} * Parts_.size()) >> 32);
  }
  NamePositions& Part(unsigned part) { return Parts_[part]; }

  // The position kept for name; NamePositions::kNone when it is not there.
  template <class NameOf>
  std::uint32_t Find(std::string_view name, std::uint32_t hash, const NameOf& name_of) const {
    return Parts_[PartOf(hash)].Find(name, hash, name_of);
  }
  template <class NameOf>
  std::uint32_t Find(std::string_view name, const NameOf& name_of) const {
    return Find(name, NamePositions::HashOf(name), name_of);
  }

  // As NamePositions' own, for loops over many names.
  void Prefetch(std::uint32_t hash) const { Parts_[PartOf(hash)].Prefetch(hash); }
  std::uint32_t FirstPosition(std::uint32_t hash) const { return Parts_[PartOf(hash)].FirstPosition(hash); }

  // Distinct names inserted.
  std::size_t size() const {
    std::size_t names = 0;
    for (const NamePositions& part : Parts_) names += part.size();
    return names;
  }

 private:
  std::vector<NamePositions> Parts_;
};

// Below this many names per part, starting a thread for it costs more than
// it saves.
inline constexpr std::size_t kLeastNamesPerPart = 4096;

// How many parts an index of names names is best split into, for threads.
inline unsigned PartsFor(std::size_t names, unsigned threads) {
  const std::size_t parts = std::min<std::size_t>(threads, names / kLeastNamesPerPart);
  return parts <= 1 ? 1 : static_cast<unsigned>(parts);
}

// Calls insert(part, k) for k = 0 .. count - 1 whose hash_of(k) falls in
// part, each part on one of up to threads threads, in increasing k within a
// part. Each thread picks its items out of all the hashes, which are few
// bytes each, then calls ahead(k) a few items before insert(part, k), to ask
// early for what that reads: the items of one part lie far apart. The lists
// of items are made here, so that the threads allocate nothing.
template <class HashOf, class Ahead, class Insert>
void FillParts(NamePositionParts& index, std::size_t count, const HashOf& hash_of, const Ahead& ahead, unsigned threads,
               const Insert& insert) {
  constexpr std::size_t kAhead = 32;
  std::vector<std::vector<std::uint32_t>> items(index.Parts());
  // A part's share, with room for the hashes falling unevenly; a part given
  // more grows its list.
  for (std::vector<std::uint32_t>& list : items) list.reserve(count / index.Parts() + count / (8 * index.Parts()) + 64);
  ParallelFor(index.Parts(), 1, 1, threads, [&](std::size_t first, std::size_t last) {
    for (std::size_t part = first; part < last; ++part) {
      std::vector<std::uint32_t>& mine_items = items[part];
      for (std::size_t k = 0; k < count; ++k)
        if (index.PartOf(hash_of(k)) == part) mine_items.push_back(static_cast<std::uint32_t>(k));
      NamePositions& mine = index.Part(static_cast<unsigned>(part));
      for (std::size_t at = 0; at < mine_items.size(); ++at) {
        if (at + kAhead < mine_items.size()) {
          ahead(mine_items[at + kAhead]);
          mine.Prefetch(hash_of(mine_items[at + kAhead]));
        }
        insert(mine, mine_items[at]);
      }
      std::vector<std::uint32_t>().swap(mine_items);
    }
  });
}

}  // namespace kaldrex
