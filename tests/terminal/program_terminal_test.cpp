// The real program on a real terminal: a first run that builds the catalogue,
// browses it, updates it and quits; and a run that ends in a fatal worksheet
// error. What a user would see in the pane, the exit status, the list file,
// and the terminal's modes afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <sstream>

#include "support/temp_dir.h"
#include "support/worksheet_writer.h"
#include "tmux_session.h"

namespace kaldrex::testing {
namespace {

using std::chrono::seconds;

class ProgramOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    for (int i = 0; i < 30; ++i) {
      const std::string name = "SHEET" + std::to_string(i) + ".WK1";
      WriteWorksheetFile(dir / name, TypicalWorksheet("Sheet number " + std::to_string(i)));
    }
    WriteWorksheetFile(dir / "budget.wk1", TypicalWorksheet("Budget 1991"));
  }
  std::string ListFile() const { return dir.ReadFile("List123.Txt"); }
  TmuxSession Start(int rows = 25) const {
    PaneOptions options;
    options.rows = rows;
    options.working_directory = dir.path().string();
    return TmuxSession(std::vector<std::string>{KALDREX_BINARY, dir.path().string()}, options);
  }
  void ExpectModesBack(const TmuxSession& session) const {
    std::istringstream words(session.ModesAfterExit());
    const std::vector<std::string> modes{std::istream_iterator<std::string>(words), {}};
    for (const char* mode : {"echo", "icanon", "isig"})
      EXPECT_NE(std::find(modes.begin(), modes.end(), mode), modes.end()) << mode << " is not back";
  }

  TempDir dir;
};

TEST_F(ProgramOnTerminal, FirstRunBuildsBrowsesUpdatesAndQuits) {
  TmuxSession session = Start();
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.WaitForText("Worksheet List Not Found in Above Directory!", seconds(10))) << session.Capture();
  CapturedScreen screen = session.CaptureScreen();
  EXPECT_EQ(RowText(screen, 6, 14, 3), "███");
  EXPECT_EQ(RowText(screen, 7, 14, 1), "▌");
  EXPECT_EQ(RowText(screen, 9, 17, 3), "───");

  session.SendKeys({"c"});
  ASSERT_TRUE(session.WaitForText("BUDGET   Budget 1991")) << session.Capture();
  screen = session.CaptureScreen();
  EXPECT_EQ(RowText(screen, 0, 0, 6 + static_cast<int>(dir.path().string().size())), "Dir:  " + dir.path().string());
  EXPECT_EQ(RowText(screen, 24, 0, 21), "Move: ↑ ↓ Pg Dn Pg Up");
  EXPECT_EQ(RowText(screen, 24, 49, 31), "  (P)rint  (U)pdate  ESC = Quit");
  // Bars: blue throughout, the labels bright white, the fill green.
  ASSERT_GE(screen.size(), 25u);
  const CapturedCell& label = screen[0][0];
  const CapturedCell& fill = screen[0][5];
  EXPECT_TRUE(label.background == 44 || label.background == 1004) << label.background;
  EXPECT_TRUE(label.foreground == 97 || label.foreground == 1015 || (label.foreground == 37 && label.bold)) << label.foreground;
  EXPECT_TRUE(fill.background == 44 || fill.background == 1004) << fill.background;
  const CapturedCell& line = screen[1][1];
  EXPECT_TRUE(line.foreground == 93 || line.foreground == 1011 || (line.foreground == 33 && line.bold)) << line.foreground;

  // 31 lines: the scrolling view; Page Down shows the last page.
  session.SendKeys({"NPage"});
  ASSERT_TRUE(session.WaitForText("SHEET9   Sheet number 9")) << session.Capture();
  EXPECT_EQ(RowText(session.CaptureScreen(), 23, 1, 6), "SHEET9");

  session.SendKeys({"u"});
  ASSERT_TRUE(session.WaitForText("Select Type of Update Desired.....")) << session.Capture();
  WriteWorksheetFile(dir / "NEWONE.WK1", TypicalWorksheet("Added later"));
  session.SendKeys({"i"});
  ASSERT_TRUE(session.WaitForText("BUDGET   Budget 1991")) << session.Capture();
  EXPECT_EQ(session.Capture().find("Select Type"), std::string::npos);

  session.SendKeys({"Escape"});
  ASSERT_EQ(session.WaitForExit(seconds(10)), 0) << session.Capture();
  ASSERT_TRUE(session.WaitForText("PROMPT>"));
  screen = session.CaptureScreen();
  EXPECT_EQ(RowText(screen, 0, 0, 55), "Thanks For Using KALDREX  **  The Kaldrex Team  Ely, MN");
  EXPECT_EQ(RowText(screen, 1, 0, 7), "PROMPT>");
  EXPECT_EQ(RowText(screen, 2), "");
  ExpectModesBack(session);
  EXPECT_NE(ListFile().find("NEWONE   Added later"), std::string::npos);
  EXPECT_NE(ListFile().find("BUDGET   Budget 1991"), std::string::npos);
}

TEST_F(ProgramOnTerminal, AFatalWorksheetErrorLeavesTheScreenTheReportAndAUsableTerminal) {
  WriteWorksheetFile(dir / "CUT.WK1", std::string("\x00\x00\x02\x00\x06", 5));
  TmuxSession session = Start(30);  // room below the 25 rows for the report
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.WaitForText("(C)reate List or ESC to Quit", seconds(10))) << session.Capture();
  session.SendKeys({"c"});
  ASSERT_EQ(session.WaitForExit(seconds(10)), 100) << session.Capture();
  ASSERT_TRUE(session.WaitForText("PROMPT>"));
  const CapturedScreen screen = session.CaptureScreen();
  EXPECT_EQ(RowText(screen, 0, 0, 4), "Dir:");  // the last screen stays
  EXPECT_EQ(RowText(screen, 9, 24, 29), "Updating Directory Now.......");
  EXPECT_EQ(RowText(screen, 25), "Runtime error 100 at 0002:0002.");
  EXPECT_EQ(RowText(screen, 26), "Worksheet: CUT.WK1");
  EXPECT_EQ(RowText(screen, 27), "PROMPT>");
  ExpectModesBack(session);
  EXPECT_FALSE(std::filesystem::exists(dir / "List123.Txt"));
}

}  // namespace
}  // namespace kaldrex::testing
