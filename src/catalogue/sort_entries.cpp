#include "catalogue/sort_entries.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace kaldrex {

// std::string orders its characters as unsigned bytes with a prefix first,
// which is the catalogue's order.
static_assert(std::char_traits<char>::lt('A', '\x80'));
static_assert(std::string_view("\xE9") > std::string_view("z"));
static_assert(std::string_view("A") < std::string_view("A1"));

namespace {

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

std::vector<std::uint32_t> SortedOrder(const std::vector<WorksheetEntry>& entries) {
  // Sorts small keys: cheaper than comparing whole entries at every step.
  // The position breaks ties, so the order is total and equal names keep
  // theirs.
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
  std::vector<std::uint32_t> order(keys.size());
  std::transform(keys.begin(), keys.end(), order.begin(), [](const SortKey& key) { return key.Position; });
  return order;
}

void SortEntries(std::vector<WorksheetEntry>& entries) {
  const std::vector<std::uint32_t> order = SortedOrder(entries);
  std::vector<WorksheetEntry> sorted;
  sorted.reserve(entries.size());
  for (const std::uint32_t at : order) sorted.push_back(std::move(entries[at]));
  entries = std::move(sorted);
}

}  // namespace kaldrex
