#include "catalogue/maintenance.h"

#include <algorithm>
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
  std::stable_sort(entries.begin(), entries.end(),
                   [](const WorksheetEntry& a, const WorksheetEntry& b) { return a.Name < b.Name; });
}

}  // namespace kaldrex
