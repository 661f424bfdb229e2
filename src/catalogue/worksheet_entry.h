#pragma once
// One worksheet of the catalogue.

#include <cstdint>
#include <string>

#include "worksheet/worksheet_walk.h"

namespace kaldrex {

inline constexpr std::size_t kDateLength = 8;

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

  friend bool operator==(const WorksheetEntry&, const WorksheetEntry&) = default;
};

}  // namespace kaldrex
