#include "catalogue/maintenance.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kaldrex {

// std::string orders its characters as unsigned bytes with a prefix first,
// which is the catalogue's order.
static_assert(std::char_traits<char>::lt('A', '\x80'));
static_assert(std::string_view("\xE9") > std::string_view("z"));
static_assert(std::string_view("A") < std::string_view("A1"));

void CarryOverDescriptions(const std::vector<WorksheetEntry>& stored, std::vector<WorksheetEntry>& scan) {
  std::unordered_map<std::string_view, const WorksheetEntry*> by_name;
  by_name.reserve(stored.size());
  for (const WorksheetEntry& entry : stored) by_name.insert_or_assign(entry.Name, &entry);
  for (WorksheetEntry& entry : scan) {
    const auto match = by_name.find(entry.Name);
    if (match == by_name.end()) continue;
    entry.Description = match->second->Description;
    entry.IsNew = false;
  }
}

void StripExtensions(std::vector<WorksheetEntry>& entries) {
  for (WorksheetEntry& entry : entries) {
    if (const std::size_t dot = entry.Name.find('.'); dot != std::string::npos) entry.Name.erase(dot, 4);
  }
}

void SortEntries(std::vector<WorksheetEntry>& entries) {
  // Sorts positions, then moves each entry once: cheaper than moving whole
  // entries at every level of the merge.
  std::vector<std::size_t> order(entries.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&entries](std::size_t a, std::size_t b) { return entries[a].Name < entries[b].Name; });
  // order[k] is the position of the entry that belongs at k; each cycle of the
  // permutation is followed once, and placed positions are marked by order[k] == k.
  for (std::size_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    WorksheetEntry held = std::move(entries[start]);
    std::size_t at = start;
    while (order[at] != start) {
      const std::size_t from = order[at];
      entries[at] = std::move(entries[from]);
      order[at] = at;
      at = from;
    }
    entries[at] = std::move(held);
    order[at] = at;
  }
}

}  // namespace kaldrex
