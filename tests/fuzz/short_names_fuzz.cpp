// Catalogue names for any set of file names over two updates. The input holds
// one name per LF-ended line: a name after '-' is there at the first update
// only, a name after '+' comes at the second, any other is there at both.
//
// At every update the names are all different, each an upper-case 8.3 name,
// and listing the files in another order gives each the same name. At the
// first: a name that fits 8.3 keeps it unless a name differing only in case
// wins it (the upper-case one, or else the smallest); every other name gets an
// alias of the start of its cleaned stem, a '~', hex digits and its cleaned
// extension. At the second, with the names of the first passed on through the
// names file: every file there at both keeps its name, whatever came or went.
// The input read as a names file, whatever it holds, breaks none of this.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/name_map.h"
#include "catalogue/short_names.h"
#include "catalogue/strip_extensions.h"
#include "catalogue/worksheet_entry.h"
#include "fuzz_check.h"
#include "text/utf8_cp437.h"

namespace kaldrex::fuzz {
namespace {

bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

// Taken to CP437 (one byte a character), upper-cased, blanks and dots
// dropped, any other character that cannot stand in a name as '_'.
std::string Cleaned(std::string_view part, std::size_t max_length) {
  std::string cleaned;
  for (const char c : Utf8ToCp437(part)) {
    if (c == ' ' || c == '.') continue;
    if (cleaned.size() == max_length) break;
    cleaned.push_back(!IsNameCharacter(c) ? '_' : (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c);
  }
  return cleaned;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

std::string ExtensionOf(const std::string& real) {
  const std::size_t dot = real.rfind('.');
  std::string extension = dot == std::string::npos ? "" : Cleaned(std::string_view(real).substr(dot + 1), 3);
  if (!extension.empty()) extension.insert(0, ".");
  return extension;
}

void CheckAlias(const std::string& alias, const std::string& real) {
  const std::string extension = ExtensionOf(real);
  Check(alias.ends_with(extension), "an alias keeps the cleaned extension");
  const std::string_view alias_stem = std::string_view(alias).substr(0, alias.size() - extension.size());
  const std::size_t tilde = alias_stem.rfind('~');
  Check(tilde != std::string_view::npos, "an alias holds a '~'");
  const std::string_view digits = alias_stem.substr(tilde + 1);
  Check(digits.size() >= 2 && digits.size() <= 7 && std::all_of(digits.begin(), digits.end(), IsHexDigit),
        "an alias's '~' is followed by 2 to 7 hex digits");
  const std::string_view stem = std::string_view(real).substr(0, real.rfind('.'));
  Check(tilde == std::min<std::size_t>(7 - digits.size(), Cleaned(stem, 8).size()),
        "an alias begins with as much of the cleaned stem as fits");
  Check(Cleaned(stem, tilde) == alias_stem.substr(0, tilde), "an alias begins with the cleaned stem");
}

using Names = std::map<std::string, std::string>;  // real name to catalogue name

std::vector<WorksheetEntry> TableOf(const std::vector<std::string>& real_names) {
  std::vector<WorksheetEntry> table(real_names.size());
  for (std::size_t i = 0; i < table.size(); ++i) table[i].RealName = real_names[i];
  return table;
}

// The names given to the files in this order, the stems they had at the last
// update read from the names file.
Names Assigned(const std::vector<std::string>& real_names, std::string_view name_map) {
  std::vector<WorksheetEntry> table = TableOf(real_names);
  const std::vector<std::string_view> previous = CurrentStems(name_map, LookUpNames(name_map, table));
  for (const std::string_view stem : previous) {
    Check(stem.empty() ||
              (stem.data() >= name_map.data() && stem.data() + stem.size() <= name_map.data() + name_map.size()),
          "a previous stem is a part of the names file");
  }
  AssignShortNames(table, previous);
  std::vector<std::string> names;
  for (const WorksheetEntry& entry : table) names.push_back(entry.Name);
  // A stem from the names file stays with its file; when it was given to
  // several, with the smallest real name.
  Names kept_by;  // kept name to the real name that keeps it
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!IsCatalogueStem(previous[i])) continue;
    auto [holder, inserted] = kept_by.try_emplace(std::string(previous[i]) + ExtensionOf(real_names[i]), real_names[i]);
    if (!inserted && real_names[i] < holder->second) holder->second = real_names[i];
  }
  Names by_real;
  std::set<std::string> distinct;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool kept = !previous[i].empty() && names[i] == std::string(previous[i]) + ExtensionOf(real_names[i]);
    Check(table[i].NameKept == kept, "an entry is marked when it kept its name");
    Check(distinct.insert(names[i]).second, "catalogue names are all different");
    Check(FitsShortName(names[i]) && UpperCaseName(names[i]) == names[i], "a catalogue name is an upper-case 8.3 name");
    by_real[real_names[i]] = names[i];
  }
  for (const auto& [name, real] : kept_by)
    Check(by_real[real] == name, "a kept name goes to its file, or to the smallest of those given it");
  return by_real;
}

void CheckAnyOrder(const std::vector<std::string>& real_names, std::string_view name_map, const Names& expected) {
  std::vector<std::string> reordered(real_names.rbegin(), real_names.rend());
  Check(Assigned(reordered, name_map) == expected, "the names in reverse order get the same catalogue names");
  std::sort(reordered.begin(), reordered.end());
  if (!reordered.empty()) std::rotate(reordered.begin(), reordered.begin() + reordered.size() / 2, reordered.end());
  Check(Assigned(reordered, name_map) == expected, "the names in another order get the same catalogue names");
}

void CheckFirstNames(const std::vector<std::string>& real_names, const Names& by_real) {
  // Each plain name's rightful holder: the real name already in upper case,
  // or else the smallest.
  Names plain_holder;
  for (const std::string& real : real_names) {
    if (!FitsShortName(real)) continue;
    const std::string plain = UpperCaseName(real);
    auto [holder, inserted] = plain_holder.try_emplace(plain, real);
    if (!inserted && holder->second != plain && (real == plain || real < holder->second)) holder->second = real;
  }
  for (const auto& [real, name] : by_real) {
    const auto plain = FitsShortName(real) ? plain_holder.find(UpperCaseName(real)) : plain_holder.end();
    if (plain != plain_holder.end() && plain->second == real) {
      Check(name == plain->first, "a name that fits 8.3 is kept, upper-cased");
    } else {
      CheckAlias(name, real);
    }
  }
}

// The names file the first update leaves: stems, as the list holds them.
std::string NameMapOf(const Names& by_real) {
  std::vector<WorksheetEntry> entries;
  for (const auto& [real, name] : by_real) {
    WorksheetEntry& entry = entries.emplace_back();
    entry.RealName = real;
    entry.Name = name;
  }
  StripExtensions(entries);
  return FormatNameMap(entries);
}

}  // namespace
}  // namespace kaldrex::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kaldrex;
  using namespace kaldrex::fuzz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> first;
  std::vector<std::string> second;
  std::set<std::string> in_first;
  std::set<std::string> in_second;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t end = std::min(bytes.find('\n', pos), bytes.size());
    std::string_view line = bytes.substr(pos, end - pos);
    pos = end + 1;
    const bool first_only = line.starts_with('-');
    const bool second_only = line.starts_with('+');
    if (first_only || second_only) line.remove_prefix(1);
    const std::string name(line);
    if (name.empty() || name.find('\0') != std::string::npos) continue;  // no file has such a name
    if (!second_only && in_first.insert(name).second) first.push_back(name);
    if (!first_only && in_second.insert(name).second) second.push_back(name);
  }

  const Names first_names = Assigned(first, {});
  CheckFirstNames(first, first_names);
  CheckAnyOrder(first, {}, first_names);

  const std::string name_map = NameMapOf(first_names);
  const Names second_names = Assigned(second, name_map);
  for (const auto& [real, name] : second_names) {
    if (const auto before = first_names.find(real); before != first_names.end())
      Check(name == before->second, "a file there at both updates keeps its name");
  }
  CheckAnyOrder(second, name_map, second_names);

  CheckAnyOrder(second, bytes, Assigned(second, bytes));
  return 0;
}
