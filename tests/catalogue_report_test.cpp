/*
 * Checks the printed catalogue at two levels. The first tests parse generated list files, format
 * them and compare the text line by line: the sheet layout, the summary line and the cutting of
 * long lines. The last two run PrintCatalogue against a recording printer and a traced screen, and
 * look at what was showing during the job and at a failure, and whether the screen came back as it
 * was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "browser/browse_screen.h"
#include "browser/catalogue_report.h"
#include "browser/print_window.h"
#include "support/list_fixture.h"
#include "support/recording_printer.h"
#include "support/screen_trace_backend.h"

namespace kaldrex {
namespace {

using testing::GeneratedListFile;
using testing::GeneratedListLine;
using testing::ListFileBytes;

const std::string kRule(80, '=');
const std::string kDirLine = "DIR.........:  /home/kal/sheets";

// The report's lines, after checking that every one ends with CR LF and that
// no form feed or stray line break is among them.
std::vector<std::string> ReportLines(const std::string& report) {
  // Sheets are separated by line count alone: 66 lines each, padded with empty ones.
  EXPECT_EQ(report.find('\f'), std::string::npos);
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < report.size()) {
    const std::size_t end = report.find("\r\n", pos);
    EXPECT_NE(end, std::string::npos) << "the report ends without a line end";
    // Without this break, npos + 2 would wrap round to 1 and the loop would start over near the
    // front of the report.
    if (end == std::string::npos) break;
    lines.push_back(report.substr(pos, end - pos));
    // The search above stops only at a full CR LF, so a lone CR or LF would still be inside the
    // line.
    EXPECT_EQ(lines.back().find_first_of("\r\n"), std::string::npos) << "line " << lines.size();
    pos = end + 2;
  }
  return lines;
}

TEST(CatalogueReportTest, EmptyCatalogueIsOneSheetOfHeaderAndEmptyLines) {
  const CatalogueListing state = ParseListing(ListFileBytes({}));
  std::string expected = "\r\n" + kDirLine + "\r\n" +
                         "LAST UPDATED:  03-05-91                                  FILES:   0 BYTES:    0K\r\n" +
                         kRule + "\r\n";
  // Four header lines and 62 empty ones make up the 66 of a sheet.
  for (int i = 0; i < 62; ++i) expected += "\r\n";
  EXPECT_EQ(FormatCatalogueReport(state), expected);
}

TEST(CatalogueReportTest, SheetsOf66LinesWith56CatalogueLinesAndARuleOnlyUnderFullSheets) {
  // The counts sit on both sides of a full sheet: 56 fills one exactly, 57 puts a single line on a
  // second, 112 fills two, and 300 fills five and leaves 20 lines on a sixth.
  for (const int count : {0, 1, 56, 57, 112, 300}) {
    const CatalogueListing state = ParseListing(GeneratedListFile(count, 1024));
    const std::vector<std::string> lines = ReportLines(FormatCatalogueReport(state));
    // Rounds up: 57 gives 112 / 56 = 2, while 56 gives 111 / 56 = 1. No lines at all would give 0,
    // but the header is still printed on one sheet.
    const int sheets = count == 0 ? 1 : (count + 55) / 56;
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(66 * sheets)) << count << " lines";
    for (int sheet = 0; sheet < sheets; ++sheet) {
      // Takes line numbers counted from 1 within the current sheet.
      const auto line = [&](int n) { return lines[static_cast<std::size_t>(66 * sheet + n - 1)]; };
      const std::string context = std::to_string(count) + " lines, sheet " + std::to_string(sheet + 1);
      EXPECT_EQ(line(1), "") << context;
      EXPECT_EQ(line(2), kDirLine) << context;
      EXPECT_EQ(line(3), FormatSummaryLine(state)) << context;
      EXPECT_EQ(line(4), kRule) << context;
      const int held = std::min(56, count - 56 * sheet);
      for (int j = 1; j <= held; ++j) EXPECT_EQ(line(4 + j), " " + GeneratedListLine(56 * sheet + j, 1024)) << context;
      int next = 5 + held;
      if (held == 56) {
        EXPECT_EQ(line(61), "") << context;
        EXPECT_EQ(line(62), kRule) << context;
        next = 63;
      }
      for (int n = next; n <= 66; ++n) EXPECT_EQ(line(n), "") << context << ", line " << n;
    }
  }
}

// The numbers are right-aligned in minimum widths of 3 and 4, so larger ones make the line longer
// instead of being cut. The 2.5 case tells half up from half to even, which would give 2; 1535 /
// 1024 is just under 1.5 and goes down to 1.
TEST(CatalogueReportTest, SummaryLineCountsLinesAndRoundsTheTotalHalfUp) {
  const std::string front = "LAST UPDATED:  03-05-91" + std::string(34, ' ');
  const struct {
    int Count;
    double TotalK;
    std::string Tail;
  } cases[] = {
      {0, 0.0, "FILES:   0 BYTES:    0K"},
      {3, 2.5, "FILES:   3 BYTES:    3K"},
      {1, 1535.0 / 1024, "FILES:   1 BYTES:    1K"},
      {1, 1.5, "FILES:   1 BYTES:    2K"},
      {999, 9999.49, "FILES: 999 BYTES: 9999K"},
      {57, 9999.5, "FILES:  57 BYTES: 10000K"},
      {1000, 123456.7, "FILES: 1000 BYTES: 123457K"},
  };
  for (const auto& c : cases) {
    CatalogueListing state;
    state.BrowseCount = c.Count;
    state.TotalK = c.TotalK;
    state.ListDateText = "03-05-91";
    const std::string summary = FormatSummaryLine(state);
    EXPECT_EQ(summary, front + c.Tail);
    // Only these cases fit their columns: 57 characters in front and 23 in the tail. 9999.5 is
    // already out, as it rounds to the five digits of 10000.
    if (c.Count < 1000 && c.TotalK < 9999.5) {
      EXPECT_EQ(summary.size(), 80u);
    }
  }

  // Two and a half kilobytes in the list file print as 3.
  const CatalogueListing loaded = ParseListing(ListFileBytes({GeneratedListLine(1, 2560)}));
  EXPECT_EQ(FormatSummaryLine(loaded), front + "FILES:   1 BYTES:    3K");
}

TEST(CatalogueReportTest, LinesArePrintedAsLoadedUpTo80Characters) {
  // 81 characters, with a different one on each side of the cut: the B is the 80th and stays, the
  // C is dropped. The leading space of the report is not counted in the 80.
  const std::string long_line = std::string(79, 'A') + "BC";
  const CatalogueListing state = ParseListing(ListFileBytes({long_line, "short"}));
  const std::vector<std::string> lines = ReportLines(FormatCatalogueReport(state));
  EXPECT_EQ(lines[4], " " + long_line.substr(0, 80));
  EXPECT_EQ(lines[5], " short");
  EXPECT_EQ(lines[6], "");
}

// A screen with known contents, a listing of 60 lines and a printer that records its jobs. Backend
// is declared before Screen because members are built in that order and Screen is constructed from
// it.
struct PrintRun {
  PrintRun() : Screen(Backend) {
    Screen.Windows.InitWindows(14, 0);
    // Each row gets its own letter, 'a' to 'y', so a row restored in the wrong place or not at all
    // differs from Before.
    for (int row = 0; row < 25; ++row)
      Screen.Video.PutString(0, row, 0x1F, std::string(80, static_cast<char>('a' + row)));
    Before = Screen.Console.Cells();
    State = ParseListing(GeneratedListFile(60));
    // Catches the screen as last presented while the printer is at work; by the time
    // PrintCatalogue returns, the window is gone. The lambda holds this, so a PrintRun must stay
    // where it was built.
    Printer.OnPrint = [this] { WhilePrinting = Backend.LastPresented(); };
  }

  testing::ScreenTraceBackend Backend;
  kaldrex::Screen Screen;
  CellGrid Before;
  CellGrid WhilePrinting;
  CatalogueListing State;
  testing::RecordingPrinter Printer;
};

TEST(CatalogueReportTest, PrintingSendsOneJobUnderTheNoticeAndGivesTheScreenBack) {
  PrintRun run;
  PrintCatalogue(run.Screen, run.State, run.Printer);

  ASSERT_EQ(run.Printer.Jobs.size(), 1u);
  EXPECT_EQ(run.Printer.Jobs[0], FormatCatalogueReport(run.State));
  // The window from column 24, row 6 to column 54, row 10 was showing while the job went out.
  EXPECT_EQ(run.WhilePrinting.RowText(6).substr(36, 7), " VORDA ");
  // Columns 25 to 53 are the inside of the window, between its borders at 24 and 54. The 22
  // characters of text leave 7 spaces, 3 on the left and 4 on the right.
  EXPECT_EQ(run.WhilePrinting.RowText(8).substr(25, 29), "   Now Printing Directory    ");
  // The row just below the window must be left untouched.
  EXPECT_EQ(run.WhilePrinting.RowText(11), run.Before.RowText(11));
  EXPECT_EQ(run.Screen.Console.Cells(), run.Before);
  EXPECT_EQ(run.Screen.Windows.Depth(), 0);
  // A successful print closes by itself, without waiting for a key.
  EXPECT_EQ(run.Backend.KeyReads(), 0);
}

TEST(CatalogueReportTest, PrinterFailureIsToldInANoticeAfterThePrintingWindowCloses) {
  PrintRun run;
  const std::string path = "/var/spool/reports/" + std::string(26, 'p');  // 45 characters
  run.Printer.Failure = "cannot write " + path + ": No space left on device";
  // Queued before the call, because the failure notice waits for a key inside PrintCatalogue.
  run.Backend.PushKey(' ');
  PrintCatalogue(run.Screen, run.State, run.Printer);

  ASSERT_EQ(run.Backend.KeyScreens.size(), 1u);
  // The screen as it stood when the key was read, with the notice still open.
  const CellGrid& notice = run.Backend.KeyScreens[0];
  std::string shown;
  // The line break between rows keeps a search from matching text that runs over from one row into
  // the next, so each piece found below stands whole on one row.
  for (int row = 0; row < 25; ++row) shown += notice.RowText(row) + "\n";
  EXPECT_EQ(shown.find("VORDA"), std::string::npos) << "the printing window closed first";
  EXPECT_NE(shown.find("PRINTING FAILED"), std::string::npos) << shown;
  EXPECT_NE(shown.find("The catalogue was not printed:"), std::string::npos) << shown;
  // The reason is too long for one line and is shown whole, over two.
  EXPECT_NE(shown.find("cannot write " + path + ":"), std::string::npos) << shown;
  // The whole reason is 83 characters, wider than the screen: 59 up to the colon after the path, a
  // space, and these 23.
  EXPECT_NE(shown.find("No space left on device"), std::string::npos) << shown;
  EXPECT_EQ(run.Screen.Console.Cells(), run.Before);
  EXPECT_EQ(run.Screen.Windows.Depth(), 0);
}

}  // namespace
}  // namespace kaldrex
