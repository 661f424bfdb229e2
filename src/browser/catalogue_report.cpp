#include "browser/catalogue_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/notice.h"
#include "screen/popup_colours.h"

namespace kaldrex {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kRuleLength = 80;
constexpr int kLastCatalogueRow = 4 + kCatalogueLinesPerSheet;  // 60
constexpr std::size_t kNoticeWidth = 60;

std::string RightAligned(std::string digits, std::size_t width) {
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

// The total in whole K, an exact half rounding up. Printed from the double
// itself, so no total is too large to show.
std::string RoundedKilobytes(double total_k) {
  char digits[400];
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
      if (PrintLine_ == kLastCatalogueRow) {
        Line("");
        Line(std::string(kRuleLength, '='));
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
    Line(std::string(kRuleLength, '='));
    PrintLine_ += 4;
  }
  void FillSheet() {
    for (; PrintLine_ < kSheetLines; ++PrintLine_) Line("");
    Sink_(Out_);
    Out_.clear();
  }

  const CatalogueListing& State_;
  const ReportSink& Sink_;
  std::string Out_;
  int PrintLine_ = 0;
};

// Splits text at blanks into lines of at most width characters (a longer word
// is cut), so that a long reason is shown whole.
std::vector<std::string> WrapWords(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  const auto finish_line = [&] {
    if (!line.empty()) lines.push_back(std::exchange(line, {}));
  };
  for (std::size_t pos = 0; pos < text.size();) {
    if (text[pos] == ' ') {
      ++pos;
      continue;
    }
    std::string_view word = text.substr(pos, text.find(' ', pos) - pos);
    pos += word.size();
    if (!line.empty() && line.size() + 1 + word.size() > width) finish_line();
    while (word.size() > width) {
      finish_line();
      lines.emplace_back(word.substr(0, width));
      word.remove_prefix(width);
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  finish_line();
  return lines;
}

}  // namespace

std::string FormatSummaryLine(const CatalogueListing& state) {
  return "LAST UPDATED:  " + state.ListDateText + std::string(34, ' ') + "FILES: " +
         RightAligned(std::to_string(std::max(state.BrowseCount, 0)), 3) + " BYTES: " +
         RightAligned(RoundedKilobytes(state.TotalK), 4) + "K";
}

void WriteCatalogueReport(const CatalogueListing& state, const ReportSink& sink) { ReportWriter(state, sink).Write(); }

std::string FormatCatalogueReport(const CatalogueListing& state) {
  const std::size_t count = static_cast<std::size_t>(std::max(state.BrowseCount, 0));
  const std::size_t sheets = std::max<std::size_t>(1, (count + kCatalogueLinesPerSheet - 1) / kCatalogueLinesPerSheet);
  std::string report;
  report.reserve(sheets * (kSheetLines * 2 + 4 * 82 + kCatalogueLinesPerSheet * 81));
  WriteCatalogueReport(state, [&report](std::string_view sheet) { report += sheet; });
  return report;
}

void PrintCatalogue(Screen& screen, const CatalogueListing& state, Printer& printer) {
  screen.Windows.OpenWindow(25, 7, 55, 11, kPopupText, kPopupBackground, kPopupFrame);
  screen.Windows.WindowTitle(" VORDA ");
  screen.Console.MoveCursor(4, 2);
  screen.Console.Write("Now Printing Directory");
  screen.Console.Present();  // a spooler job can take a moment: show the window now

  PrintResult result;
  try {
    result = printer.Print(FormatCatalogueReport(state));
  } catch (const std::bad_alloc&) {
    // The job is made whole before it is sent; without the memory for it the
    // catalogue is not printed, and the run goes on.
    const std::error_code error = std::make_error_code(std::errc::not_enough_memory);
    result = {error, "not enough memory for the job: " + error.message()};
  }
  screen.Windows.CloseWindow();
  if (!result.Error) return;

  std::vector<std::string> lines{"The catalogue was not printed:"};
  for (std::string& line : WrapWords(result.Reason, kNoticeWidth)) lines.push_back(std::move(line));
  ShowNotice(screen, " PRINTING FAILED ", lines);
}

}  // namespace kaldrex
