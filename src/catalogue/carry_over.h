#pragma once
// Descriptions carried over from the list file read to the entries scanned.

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "catalogue/name_map.h"
#include "catalogue/worksheet_entry.h"
#include "platform/cancel_token.h"

namespace kaldrex {

// What the carry-over gives the entries that own stored lines.
enum class CarryOverUse {
  kDescriptions,  // the description and IsNew = false, as well as TakenLine
  kOwnersOnly,    // TakenLine and LineShared alone: a complete update reads every description afresh
};

struct CarryOverCounts {
  std::size_t Kept = 0;     // scanned entries that took a stored description
  std::size_t Dropped = 0;  // distinct stored names none took: worksheets gone
};

// For each entry line of list-file bytes, the scanned entry that owns it, if
// any, takes the line's description as stored, and IsNew = false; when an
// entry owns several lines, the last counts. The owner of a line:
// - with a version 2 names file (names, the lookup for scan, over
//   names_bytes): the entry whose records vouch for the line (see
//   name_map.h), whatever its Name now; none when two entries are said to;
// - for an entry the names file has no record of (without a names file, or
//   one cut short), the entry whose Name is the line's name with ".WK1";
//   with a version 1 file, only when that entry kept its name (NameKept).
// Names are compared exactly; those of scan are distinct, as AssignShortNames
// gives them. Lines whose name could never be a catalogue name (see
// IsCatalogueStem) name no worksheet: they are passed over and not counted.
// Each owner's TakenLine becomes the key of its line (the last); an entry
// whose new line (its Name's stem, Date and Size) would have the key of a
// line nobody owns gets LineShared, and SharedDescription the hash of that
// line's description (the first such line). Dropped counts the distinct names of
// lines none took, but not a name that a present entry has whose records
// vouched for no line (in doubt: it is read afresh) or that goes by name.
// With kOwnersOnly nothing is counted (both counts are 0): a complete update
// has no use for them, and the walk that counts names gone is left out.
// A long list is worked on up to threads threads (one for a list of fewer
// than 4096 lines), with the same result whatever the count: each entry is
// written from one thread, which takes its lines in list order.
// Memory beyond the bytes: tables over the scan (up to 40 bytes an entry),
// 8 bytes for each stored line an entry owns or would share (and a copy of
// those converted from UTF-8), and with kDescriptions 8 bytes for each line
// that names a worksheet nobody owns. Once
// cancel (when not null) is requested, it throws Cancelled, on the calling
// thread, at the next stored line any thread looks at; what was written to
// scan by then is partly done, for a caller that drops the update.
// names_read, when given, is called once names_bytes and names are read no
// more, before the entries are written, so the caller may let them go (it
// is not called when the list holds no entry line: nothing is read then).
CarryOverCounts CarryOverDescriptions(std::string_view list_bytes, std::vector<WorksheetEntry>& scan,
                                      std::string_view names_bytes, const NameLookup& names,
                                      CarryOverUse use = CarryOverUse::kDescriptions,
                                      const CancelToken* cancel = nullptr, unsigned threads = 1,
                                      const std::function<void()>& names_read = {});

}  // namespace kaldrex
