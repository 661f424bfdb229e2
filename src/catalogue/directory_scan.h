#pragma once
// The directory scan: the worksheets of the current directory, and today's
// date text.

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "catalogue/early_reads.h"
#include "catalogue/name_map.h"
#include "catalogue/worksheet_entry.h"
#include "platform/cancel_token.h"
#include "platform/date_service.h"
#include "platform/directory_service.h"

namespace kaldrex {

inline constexpr std::string_view kWorksheetPattern = "*.Wk1";

struct ScanResult {
  std::vector<WorksheetEntry> Table;
  std::string TodayText;
  std::error_code Error;  // the directory could not be read: Table is empty
  // Every hidden name the listing met, for FileService::SweepStrays to look
  // for stray temporary files among without reading the directory again.
  std::vector<std::string> HiddenNames;
  // The names file's records of each entry of Table (see name_map.h).
  NameLookup Names;
  std::size_t ReadEarly = 0;  // descriptions read while the directory was listed
};

struct CatalogueTable {
  std::vector<WorksheetEntry> Table;
  NameLookup Names;           // the names file's records of each entry of Table
  std::size_t ReadEarly = 0;  // descriptions read while the directory was listed
};

// The catalogue's entries of the worksheets found (entries of a listing
// whose names match the pattern, hidden ones left out), as ScanWorksheets
// makes them: the regular files alone, in their order, with their catalogue
// names as the names file's bytes name_map keep them. Once cancel (when not
// null) is requested, it throws Cancelled between its steps. With early,
// positions are those of found as the listing told early (see
// DirectoryListing::Positions): an entry whose description was read so has
// it, and IsNew false; ReadEarly counts them.
[[nodiscard]] CatalogueTable CatalogueTableOf(std::vector<DirectoryEntry> found, std::string_view name_map,
                                              unsigned threads = 1, const CancelToken* cancel = nullptr,
                                              std::vector<std::uint32_t>* positions = nullptr,
                                              EarlyReads* early = nullptr);

// Today's date text from the date service, and the regular files of the
// current directory (a symbolic link counts as its target) whose names match
// pattern (see name_pattern.h); names beginning with a dot are hidden and left
// out. Each entry gets its catalogue Name (see short_names.h; a file keeps the
// stem of its current record in name_map, the names file's bytes; Names
// tells its records), NameKept, RealName, Date, Size and IsNew = true; the
// order is the listing's. Should the names lookup find no memory, the names
// are worked out afresh, and Names.Error tells. HiddenNames keeps the
// names left out for their dot. Up to threads threads
// share the filling of a large table. Once cancel (when not null) is
// requested, the scan throws Cancelled at its next look: during the listing,
// and between its steps.
//
// With early, the worksheets are read as the listing examines them (see
// early_reads.h): an entry whose description was read so has it, and IsNew
// false; ReadEarly counts them.
[[nodiscard]] ScanResult ScanWorksheets(DirectoryService& directories, DateService& dates, std::string_view pattern,
                                        std::string_view name_map = {}, unsigned threads = 1,
                                        const CancelToken* cancel = nullptr, EarlyReads* early = nullptr);

}  // namespace kaldrex
