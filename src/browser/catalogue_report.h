#pragma once
// The printed catalogue: every catalogue line of a listing (the one the latest Browse loaded), on
// sheets of 66 lines without form feeds, each sheet under a four-line header
// (directory, date of the last update, number of lines, total size in K).
// Every line ends with CR LF.
//
// Sheet: 1 empty, 2 "DIR.........:  " and the directory, 3 the summary line,
// 4 a rule of 80 "=", 5-60 up to 56 catalogue lines (a blank in front of
// each), then on a full sheet only an empty line and a rule, then empty lines
// to 66.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "catalogue/catalogue_listing.h"

namespace kaldrex {

inline constexpr int kSheetLines = 66;
inline constexpr int kCatalogueLinesPerSheet = 56;
inline constexpr std::size_t kReportRuleLength = 80;  // the rules of "=" under the header and at a sheet's end

// "LAST UPDATED:  " date, blanks, "FILES: " count in 3, " BYTES: " the total
// rounded half up in 4, "K"; a wider number widens the line.
std::string FormatSummaryLine(const CatalogueListing& listing);

// The whole report, byte for byte.
std::string FormatCatalogueReport(const CatalogueListing& listing);

// The same bytes handed to sink a sheet at a time.
using ReportSink = std::function<void(std::string_view)>;
void WriteCatalogueReport(const CatalogueListing& listing, const ReportSink& sink);

}  // namespace kaldrex
