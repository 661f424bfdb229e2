/*
 * Builds the printed catalogue as text in sheets of equal length. One writer fills a buffer line
 * by line, counts the lines to know when a sheet is full, and hands the buffer to the sink before
 * it starts the next. The whole-report function runs the same writer with a sink that appends, so
 * both ways give the same bytes.
 */
#include "browser/catalogue_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace kaldrex {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr int kLastCatalogueRow = 4 + kCatalogueLinesPerSheet;  // 60

std::string RightAligned(std::string digits, std::size_t width) {
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

// The total in whole K, an exact half rounding up. Printed from the double
// itself, so no total is too large to show.
std::string RoundedKilobytes(double total_k) {
  char digits[400];
  // The floor does the rounding, as %.0f alone takes an exact half to the even side: 2.5 becomes 3
  // here, not 2. The largest double has 309 digits, which the buffer holds.
  std::snprintf(digits, sizeof digits, "%.0f", std::floor(total_k + 0.5));
  return digits;
}

// Writes the report a sheet at a time, so a sink that passes the text on
// never holds more than one sheet of it.
class ReportWriter {
 public:
  ReportWriter(const CatalogueListing& state, const ReportSink& sink) : State_(state), Sink_(sink) {}

  void Write() {
    const std::size_t count = static_cast<std::size_t>(std::max(State_.BrowseCount, 0));
    Out_.reserve(kSheetLines * 2 + 4 * 82 + kCatalogueLinesPerSheet * 81);

    Header();
    for (std::size_t i = 0; i < count; ++i) {
      ++PrintLine_;
      Out_ += ' ';
      Line(State_.Line(i));
      // The 56th line of a sheet lands on row 60. The two closing lines make 62 and FillSheet adds
      // the last four. A header follows only while lines remain, so a full last sheet has no empty
      // one after it.
      if (PrintLine_ == kLastCatalogueRow) {
        Line("");
        Line(std::string(kReportRuleLength, '='));
        PrintLine_ += 2;
        if (i + 1 < count) {
          FillSheet();
          Header();
        }
      }
    }
    FillSheet();
  }

 private:
  void Line(std::string_view text) {
    Out_ += text;
    Out_ += kLineEnd;
  }
  void Header() {
    PrintLine_ = 0;
    Line("");
    Line("DIR.........:  " + State_.ListDirText);
    Line(FormatSummaryLine(State_));
    Line(std::string(kReportRuleLength, '='));
    PrintLine_ += 4;
  }
  void FillSheet() {
    for (; PrintLine_ < kSheetLines; ++PrintLine_) Line("");
    // The view points into Out_, which is cleared next, so a sink must copy what it wants to keep.
    Sink_(Out_);
    Out_.clear();
  }

  const CatalogueListing& State_;
  const ReportSink& Sink_;
  std::string Out_;
  int PrintLine_ = 0;
};

}  // namespace

std::string FormatSummaryLine(const CatalogueListing& state) {
  return "LAST UPDATED:  " + state.ListDateText + std::string(34, ' ') +
         "FILES: " + RightAligned(std::to_string(std::max(state.BrowseCount, 0)), 3) +
         " BYTES: " + RightAligned(RoundedKilobytes(state.TotalK), 4) + "K";
}

void WriteCatalogueReport(const CatalogueListing& state, const ReportSink& sink) { ReportWriter(state, sink).Write(); }

std::string FormatCatalogueReport(const CatalogueListing& state) {
  const std::size_t count = static_cast<std::size_t>(std::max(state.BrowseCount, 0));
  // Rounded up: 57 lines give (57 + 55) / 56 = 2 sheets, and an empty listing still gets one.
  const std::size_t sheets = std::max<std::size_t>(1, (count + kCatalogueLinesPerSheet - 1) / kCatalogueLinesPerSheet);
  std::string report;
  report.reserve(sheets * (kSheetLines * 2 + 4 * 82 + kCatalogueLinesPerSheet * 81));
  WriteCatalogueReport(state, [&report](std::string_view sheet) { report += sheet; });
  return report;
}

}  // namespace kaldrex
