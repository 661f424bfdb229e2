#pragma once
// One worksheet of the catalogue.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "worksheet/worksheet_walk.h"

namespace kaldrex {

inline constexpr std::size_t kDateLength = 8;
// The longest catalogue stem, a name's part before the dot: the width of the
// list file's name column, and the most a short name has before its dot.
inline constexpr std::size_t kStemLength = 8;

// What tells a list line's file: its stem, a NUL, and its date and size
// columns (63-78, blank-filled to 16 when the line is shorter), the form the
// names file records them in (see name_map.h). A hand-edited description
// leaves it as it was.
inline constexpr std::size_t kLineKeyLength = kStemLength + 1 + 16;
struct LineKey {
  std::array<char, kLineKeyLength> Bytes{};
  std::uint8_t Length = 0;  // 0: no line

  std::string_view View() const { return {Bytes.data(), Length}; }
  friend bool operator==(const LineKey& a, const LineKey& b) { return a.View() == b.View(); }
};

struct WorksheetEntry {
  // Upper-case 8.3 name with its extension (BUDGET.WK1) after the scan, the stem
  // alone once extensions are stripped; a name that does not fit 8.3 is
  // catalogued under a stable short alias.
  std::string Name;
  std::string Date;         // MM-DD-YY
  std::int64_t Size = 0;    // bytes
  std::string Description;  // at most 50 characters
  bool IsNew = false;       // the description has yet to be read from the worksheet
  // The file's name on disk, by which it is opened; empty for entries read back
  // from the list file. Never written to the list file.
  std::string RealName;
  // Name is the one this file was catalogued under at the last update, as the
  // names file beside the list tells (see short_names.h).
  bool NameKept = false;
  // The stored list line this file took at this update (its description, or
  // for a complete update only its ownership); none when it took none. The
  // names file keeps it as the previous generation.
  LineKey TakenLine{};
  // The stored list holds a line of no present file with the key this file's
  // new line has: its names record must not vouch for that line, which
  // SharedDescription tells from this file's own by the hash of its
  // description columns (see DescriptionHash).
  bool LineShared = false;
  std::uint64_t SharedDescription = 0;

  friend bool operator==(const WorksheetEntry&, const WorksheetEntry&) = default;
};

// Asks for every cache line of entry to be fetched, ahead of a walk that
// meets the entries in no useful order.
inline void PrefetchEntry(const WorksheetEntry& entry) {
  constexpr std::size_t kLine = 64;
  const char* const first = reinterpret_cast<const char*>(&entry);
  for (std::size_t offset = 0; offset < sizeof entry; offset += kLine) __builtin_prefetch(first + offset);
  __builtin_prefetch(first + sizeof entry - 1);
}

}  // namespace kaldrex
