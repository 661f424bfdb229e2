#pragma once
// The in-memory steps of an update between the scan and the list file.

#include <cstddef>
#include <string_view>
#include <vector>

#include "catalogue/worksheet_entry.h"

namespace kaldrex {

// How a stored line finds the scanned entry that takes its description.
enum class CarryOverMatch {
  kByName,     // the entry of that name, whichever file it is (the names were worked out afresh)
  kKeptNames,  // the entry of that name only when it kept its name from the last update (NameKept)
};

struct CarryOverCounts {
  std::size_t Kept = 0;     // scanned entries that took a stored description
  std::size_t Dropped = 0;  // distinct stored names none took: worksheets gone
};

// For each entry line of list-file bytes whose name, with ".WK1", is the Name
// of a scanned entry that match lets take it: that entry takes the line's
// description as stored, and IsNew = false; when several lines have the name,
// the last counts. Names are compared exactly; those of scan are distinct, as
// AssignShortNames gives them. Lines whose name could never
// be a catalogue name (see IsCatalogueStem) name no worksheet: they are
// passed over and not counted. Memory beyond the bytes: a table over the
// scan, and 8 bytes for each stored line no entry takes.
CarryOverCounts CarryOverDescriptions(std::string_view list_bytes, std::vector<WorksheetEntry>& scan,
                                      CarryOverMatch match);

// Removes from every Name its first dot and up to three characters after it.
void StripExtensions(std::vector<WorksheetEntry>& entries);

// Ascending order of Name, bytes compared as unsigned, a prefix before the
// longer name; entries with equal names keep their order.
void SortEntries(std::vector<WorksheetEntry>& entries);

}  // namespace kaldrex
