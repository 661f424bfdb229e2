// The printed report of any list file: sheets of exactly 66 lines, every line
// ended by CR LF and holding no other line break, a four-line header on every
// sheet (the summary's total checked against a sum in whole bytes), the
// catalogue lines in order, 56 to a sheet, a blank in front of each, and the
// closing rule on full sheets only.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "browser/catalogue_report.h"
#include "catalogue/catalogue_listing.h"
#include "catalogue/list_file.h"
#include "fuzz_check.h"

namespace kaldrex::fuzz {
namespace {

// Cuts at CR LF pairs alone, so a lone CR or LF stays inside its line for the caller to find. The
// views point into the report, which must outlive them. An empty report gives no lines.
std::vector<std::string_view> SplitAtLineEnds(std::string_view report) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < report.size()) {
    const std::size_t end = report.find("\r\n", pos);
    Check(end != std::string_view::npos, "every line ends with CR LF");
    lines.push_back(report.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// Pads but never cuts: 7 in width 3 gets two blanks in front, while 1234 comes back whole. The
// comparison keeps the unsigned subtraction from wrapping.
std::string RightAligned(std::string text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void CheckSummary(std::string_view summary, const CatalogueListing& listing) {
  const std::string head = "LAST UPDATED:  " + listing.ListDateText + std::string(34, ' ') +
                           "FILES: " + RightAligned(std::to_string(listing.BrowseCount), 3) + " BYTES: ";
  Check(summary.starts_with(head), "the summary gives the date and the number of lines");
  Check(summary.ends_with("K"), "the summary ends with K");
  // The head ends in a blank, so a summary that also ends with K is at least one character longer,
  // and this length cannot wrap.
  std::string_view kilobytes = summary.substr(head.size(), summary.size() - head.size() - 1);
  if (kilobytes.size() > 4) Check(kilobytes.front() != ' ', "the total is right-aligned in four columns");
  // For nothing but blanks the search gives npos; the minimum then empties the view, and the digit
  // check fails.
  kilobytes.remove_prefix(std::min(kilobytes.find_first_not_of(' '), kilobytes.size()));
  Check(AllDigits(kilobytes), "the total is a whole number");

  // In whole bytes, while the sum of K stays exact in a double.
  std::uint64_t bytes = 0;
  bool exact = true;
  for (std::size_t k = 0; k < listing.LineCount(); ++k) {
    const auto size = static_cast<std::uint64_t>(ParseSizeColumn(listing.Line(k)));
    // Once a sum overflows, exact stays false and the addition is no longer tried.
    exact = exact && !__builtin_add_overflow(bytes, size, &bytes);
  }
  // Sizes in K are multiples of 1/1024, which a double adds exactly while the total in bytes stays
  // below 2^53.
  if (exact && bytes < std::uint64_t{1} << 53) {
    // 1535 bytes give 2047 / 1024 = 1, and 1536 give 2048 / 1024 = 2.
    const auto rounded = static_cast<std::uint64_t>((bytes + 512) / 1024);  // a half rounds up
    Check(kilobytes == std::to_string(rounded), "the total is the sizes in K, rounded");
  }
  // With an 8-character date the widths add up to 15 + 8 + 34 + 7 + 3 + 8 + 4 + 1 = 80; a wider
  // count or total pushes the line past that.
  if (listing.ListDateText.size() == 8 && listing.BrowseCount <= 999 && kilobytes.size() <= 4)
    Check(summary.size() == 80, "the summary fills 80 columns");
}

}  // namespace
}  // namespace kaldrex::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kaldrex;
  using namespace kaldrex::fuzz;
  const CatalogueListing listing = ParseListing(std::string(reinterpret_cast<const char*>(data), size));
  const std::string report = FormatCatalogueReport(listing);
  const std::vector<std::string_view> lines = SplitAtLineEnds(report);
  for (const std::string_view line : lines)
    Check(line.find_first_of("\r\n") == std::string_view::npos, "no line break inside a line");

  const std::size_t count = static_cast<std::size_t>(listing.BrowseCount);
  // Rounds up: 56 lines take one sheet, 57 take two, and an empty list still prints one.
  const std::size_t sheets = std::max<std::size_t>(1, (count + 55) / 56);
  // Must come before the loop, which indexes 66 lines for each sheet without further bounds
  // checks.
  Check(lines.size() == sheets * 66, "every sheet is 66 lines, one more sheet for every 56 lines");
  const std::string rule(80, '=');
  for (std::size_t sheet = 0; sheet < sheets; ++sheet) {
    const std::string_view* at = lines.data() + sheet * 66;
    Check(at[0].empty(), "a sheet begins with an empty line");
    Check(at[1] == "DIR.........:  " + listing.ListDirText, "the directory header");
    Check(at[2] == FormatSummaryLine(listing), "the same summary on every sheet");
    CheckSummary(at[2], listing);
    Check(at[3] == rule, "the header's rule");
    const std::size_t first = sheet * 56;
    // With 60 lines the first sheet holds 56 and the second 60 - 56 = 4.
    const std::size_t held = std::min<std::size_t>(56, count - std::min(count, first));
    for (std::size_t k = 0; k < held; ++k)
      Check(at[4 + k] == " " + std::string(listing.Line(first + k)), "catalogue lines in order, a blank in front");
    std::size_t row = 4 + held;
    // A full sheet's lines fill rows 4 to 59, so its closing takes rows 60 and 61. On a shorter
    // sheet row stays just behind the last line, and a rule there fails the check for empty rows.
    if (held == 56) {
      Check(at[60].empty() && at[61] == rule, "a full sheet closes with an empty line and a rule");
      row = 62;
    }
    for (; row < 66; ++row) Check(at[row].empty(), "the rest of the sheet is empty");
  }
  return 0;
}
