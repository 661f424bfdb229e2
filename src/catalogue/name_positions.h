#pragma once
// A flat hash index from names to positions in a caller's table, for lookups
// over a whole catalogue: one block of slots instead of a heap node per name.
// The index keeps positions and hashes only; name_of(position) gives the name
// at a position, so the table must stay as it is while the index is in use.
// Positions are 32 bits (kNone excepted), far beyond any catalogue.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

namespace kaldrex {

class NamePositions {
 public:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  // Room for expected names without growing.
  explicit NamePositions(std::size_t expected) {
    std::size_t capacity = 16;
    while (capacity < expected * 2) capacity *= 2;
    Slots_.resize(capacity);
  }

  // The hash Insert and Find use, for callers that work it out ahead.
  static std::uint32_t HashOf(std::string_view name) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(name));
  }

  // The position kept for name, and true when name was not there before (it
  // then keeps position). The reference lasts until the next Insert.
  template <class NameOf>
  std::pair<std::uint32_t&, bool> Insert(std::string_view name, std::uint32_t position, const NameOf& name_of) {
    return Insert(name, HashOf(name), position, name_of);
  }
  template <class NameOf>
  std::pair<std::uint32_t&, bool> Insert(std::string_view name, std::uint32_t hash, std::uint32_t position,
                                         const NameOf& name_of) {
    return InsertWhere(hash, position, [&](std::uint32_t kept) { return name_of(kept) == name; });
  }
  // The same for the name at position, which is looked at only when a name
  // of its hash is there: most insertions then wait on no name.
  template <class NameOf>
  std::pair<std::uint32_t&, bool> InsertPosition(std::uint32_t hash, std::uint32_t position, const NameOf& name_of) {
    return InsertWhere(hash, position, [&](std::uint32_t kept) { return name_of(kept) == name_of(position); });
  }

  // The position kept for name; kNone when it is not there.
  template <class NameOf>
  std::uint32_t Find(std::string_view name, const NameOf& name_of) const {
    return Find(name, HashOf(name), name_of);
  }
  template <class NameOf>
  std::uint32_t Find(std::string_view name, std::uint32_t hash, const NameOf& name_of) const {
    return Slots_[Locate(hash, [&](std::uint32_t kept) { return name_of(kept) == name; })].Position;
  }

  // For loops over many names, which otherwise wait on a cache miss at each:
  // asks early for the slot a name of this hash is looked for in first, and
  // tells the position found there, which is most often the name's own
  // (kNone, or another name's, otherwise).
  void Prefetch(std::uint32_t hash) const { __builtin_prefetch(&Slots_[hash & (Slots_.size() - 1)]); }
  std::uint32_t FirstPosition(std::uint32_t hash) const { return Slots_[hash & (Slots_.size() - 1)].Position; }

  // Distinct names inserted.
  std::size_t size() const { return Size_; }

 private:
  struct Slot {
    std::uint32_t Hash = 0;
    std::uint32_t Position = kNone;
  };

  // The slot holding the name of this hash that same(position) tells, or
  // the empty slot where it would go.
  template <class Same>
  std::size_t Locate(std::uint32_t hash, const Same& same) const {
    const std::size_t mask = Slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot& slot = Slots_[at];
      if (slot.Position == kNone || (slot.Hash == hash && same(slot.Position))) return at;
    }
  }

  template <class Same>
  std::pair<std::uint32_t&, bool> InsertWhere(std::uint32_t hash, std::uint32_t position, const Same& same) {
    if ((Size_ + 1) * 2 > Slots_.size()) Grow();
    Slot& slot = Slots_[Locate(hash, same)];
    if (slot.Position != kNone) return {slot.Position, false};
    slot = {hash, position};
    ++Size_;
    return {slot.Position, true};
  }

  void Grow() {
    std::vector<Slot> old(Slots_.size() * 2);
    old.swap(Slots_);
    const std::size_t mask = Slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.Position == kNone) continue;
      std::size_t at = slot.Hash & mask;
      while (Slots_[at].Position != kNone) at = (at + 1) & mask;
      Slots_[at] = slot;
    }
  }

  std::vector<Slot> Slots_;
  std::size_t Size_ = 0;
};

}  // namespace kaldrex
