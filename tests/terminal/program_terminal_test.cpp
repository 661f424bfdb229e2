// The real program on a real terminal: a first run that builds the catalogue,
// browses it, updates it and quits; and a run that ends in a fatal worksheet
// error. What a user would see in the pane, the exit status, the list file,
// and the terminal's modes afterwards.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <thread>

#include "support/temp_dir.h"
#include "support/worksheet_writer.h"
#include "tmux_session.h"

namespace kaldrex::testing {
namespace {

using std::chrono::seconds;

// Each test gets its own fixture object, and with it a fresh Dir_ of worksheets that serves both
// as the program's argument and as its working directory. What one run leaves there, such as the
// list file, cannot reach another test.
class ProgramOnTerminal : public ::testing::Test {
 protected:
  // A skip here ends the test before its body runs. Otherwise the directory holds 31 worksheets,
  // the total behind counts such as "11 of 31" and behind the row numbers in the tests below.
  void SetUp() override {
    if (!TmuxSession::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    // The numbers carry no leading zeros, so in name order SHEET2 comes after SHEET19 and SHEET9
    // comes last of all. Tests wait for SHEET9 to know that the last page is on the screen;
    // padding the names would break them.
    for (int i = 0; i < 30; ++i) {
      const std::string name = "SHEET" + std::to_string(i) + ".WK1";
      WriteWorksheetFile(Dir_ / name, TypicalWorksheet("Sheet number " + std::to_string(i)));
    }
    // The file name is in lower case, yet the screens and the list file are expected to show
    // BUDGET. It sorts before the SHEET files, so seeing it means the first page is shown.
    WriteWorksheetFile(Dir_ / "budget.wk1", TypicalWorksheet("Budget 1991"));
  }
  std::string ListFile() const { return Dir_.ReadFile("List123.Txt"); }
  // The working directory is set here whatever the caller put in the options; the options are a
  // copy, so the caller's own are untouched. Only the directory is passed as an argument: a test
  // that needs a program switch has to build its session itself.
  TmuxSession Start(PaneOptions options = {}) const {
    options.WorkingDirectory = Dir_.path().string();
    return TmuxSession(std::vector<std::string>{KALDREX_BINARY, Dir_.path().string()}, options);
  }
  // Call this after the program has ended, since it reads the modes recorded at that point. The
  // ASSERT inside leaves only this helper, so a calling test goes on to its next line even when no
  // modes were recorded.
  void ExpectModesBack(const TmuxSession& session) const {
    std::istringstream words(session.ModesAfterExit());
    ASSERT_FALSE(words.str().empty()) << "no modes recorded";
    // The modes are split into words and compared whole. A mode that is off is listed as "-echo",
    // which contains "echo" as text but is a different word, so a plain substring search would
    // accept it.
    const std::vector<std::string> modes{std::istream_iterator<std::string>(words), {}};
    for (const char* mode : {"echo", "icanon", "isig"})
      EXPECT_NE(std::find(modes.begin(), modes.end(), mode), modes.end()) << mode << " is not back";
    // The stty words say nothing of bracketed paste, so it is tested by pasting: if the mode were
    // still on, the text would reach the shell wrapped in escape sequences.
    EXPECT_TRUE(session.PasteArrivesAsTyped()) << session.Capture();
  }

  TempDir Dir_;
};

// Follows one run through prompt, list, paging, update and quit. Each key is followed by a wait
// for text the new screen must show, and only then are cells read, because the program draws in
// its own time.
TEST_F(ProgramOnTerminal, FirstRunBuildsBrowsesUpdatesAndQuits) {
  TmuxSession session = Start();
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.WaitForText("Worksheet List Not Found in Above Directory!", seconds(10))) << session.Capture();
  CapturedScreen screen = session.CaptureScreen();
  // RowText takes the row, the first column and a width, counted from 0. The width counts cells
  // and not bytes, so these three glyphs are width 3 though each takes three bytes in UTF-8.
  EXPECT_EQ(RowText(screen, 6, 14, 3), "███");
  EXPECT_EQ(RowText(screen, 7, 14, 1), "▌");
  EXPECT_EQ(RowText(screen, 9, 17, 3), "───");

  session.SendKeys({"c"});
  ASSERT_TRUE(session.WaitForText("BUDGET   Budget 1991")) << session.Capture();
  screen = session.CaptureScreen();
  // The width is the 6 cells of "Dir:  " plus the length of the path, because the temporary
  // directory's name differs from run to run.
  EXPECT_EQ(RowText(screen, 0, 0, 6 + static_cast<int>(Dir_.path().string().size())), "Dir:  " + Dir_.path().string());
  EXPECT_EQ(RowText(screen, 24, 0, 21), "Move: ↑ ↓ Pg Dn Pg Up");
  // The key help ends flush with the right edge: it starts at column 49 and is 31 cells wide, and
  // 49 + 31 = 80.
  EXPECT_EQ(RowText(screen, 24, 49, 31), "  (P)rint  (U)pdate  ESC = Quit");
  // Bars: blue throughout, the labels bright white, the fill green.
  ASSERT_GE(screen.size(), 25u);
  const CapturedCell& label = screen[0][0];
  // Column 5 is the second blank after "Dir:". A blank shows no foreground, so only its background
  // is compared.
  const CapturedCell& fill = screen[0][5];
  EXPECT_TRUE(label.Background == 44 || label.Background == 1004) << label.Background;
  // Bright white may arrive as a colour of its own (97) or as plain white made bright by bold (37
  // with Bold). Which one depends on the terminal description and on tmux, so either passes.
  EXPECT_TRUE(label.Foreground == 97 || label.Foreground == 1015 || (label.Foreground == 37 && label.Bold))
      << label.Foreground;
  EXPECT_TRUE(fill.Background == 44 || fill.Background == 1004) << fill.Background;
  // Row 1, column 1 is the first letter of the first list line. It is accepted as bright yellow
  // (93) or as yellow with bold (33), in the same way as the label.
  const CapturedCell& line = screen[1][1];
  EXPECT_TRUE(line.Foreground == 93 || line.Foreground == 1011 || (line.Foreground == 33 && line.Bold))
      << line.Foreground;

  // 31 lines: the scrolling view; Page Down shows the last page.
  session.SendKeys({"NPage"});
  ASSERT_TRUE(session.WaitForText("SHEET9   Sheet number 9")) << session.Capture();
  // In a pane of 25 rows the bars take rows 0 and 24, which leaves 23 list rows. The 31st and last
  // line therefore stands on row 23, directly above the bottom bar.
  EXPECT_EQ(RowText(session.CaptureScreen(), 23, 1, 6), "SHEET9");

  session.SendKeys({"u"});
  ASSERT_TRUE(session.WaitForText("Select Type of Update Desired.....")) << session.Capture();
  // The new worksheet is written while the update menu is open, after the first list was built.
  // Its line in the list file at the end can then only come from this update.
  WriteWorksheetFile(Dir_ / "NEWONE.WK1", TypicalWorksheet("Added later"));
  session.SendKeys({"i"});
  ASSERT_TRUE(session.WaitForText("BUDGET   Budget 1991")) << session.Capture();
  EXPECT_EQ(session.Capture().find("Select Type"), std::string::npos);

  session.SendKeys({"Escape"});
  ASSERT_EQ(session.WaitForExit(seconds(10)), 0) << session.Capture();
  // The shell prints its prompt after the program has ended. Waiting for it before the capture
  // keeps the rows checked below from being read half written.
  ASSERT_TRUE(session.WaitForText("PROMPT>"));
  screen = session.CaptureScreen();
  EXPECT_EQ(RowText(screen, 0, 0, 55), "Thanks For Using KALDREX  **  The Kaldrex Team  Ely, MN");
  EXPECT_EQ(RowText(screen, 1, 0, 7), "PROMPT>");
  // Nothing may follow the prompt: on a normal quit the browse screen is cleared and only the
  // farewell line is left above it.
  EXPECT_EQ(RowText(screen, 2), "");
  ExpectModesBack(session);
  // Both lines are checked because the update has to add the new worksheet without dropping those
  // already listed.
  EXPECT_NE(ListFile().find("NEWONE   Added later"), std::string::npos);
  EXPECT_NE(ListFile().find("BUDGET   Budget 1991"), std::string::npos);
}

TEST_F(ProgramOnTerminal, APasteRunsNoCommandAndAnswersNoPrompt) {
  const std::filesystem::path printed = Dir_.path() / "printed.prn";
  // The session is built directly because Start() passes no switches. Printing goes to a file in
  // the test's directory, so a P taken from a paste would leave something to find there.
  TmuxSession session(std::vector<std::string>{KALDREX_BINARY, "--printer=" + printed.string(), Dir_.path().string()},
                      {.WorkingDirectory = Dir_.path().string()});
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.WaitForText("(C)reate List or ESC to Quit", seconds(10))) << session.Capture();
  session.Paste("c");
  // This wait is expected to fail: the prompt has to stand for the full 300 ms after the paste.
  // The same letter sent as a key right afterwards is accepted, which shows that it was the
  // pasting that made the difference.
  EXPECT_FALSE(session.WaitForTextGone("(C)reate List", std::chrono::milliseconds(300))) << "the paste answered";
  session.SendKeys({"c"});
  ASSERT_TRUE(session.WaitForText("BUDGET   Budget 1991")) << session.Capture();
  // "see the copy" holds a p and a u; the ESC would quit.
  session.Paste("see the copy: PU\x1b");
  // Page Down is sent after the paste and input is read in order, so once SHEET9 shows, the paste
  // has been dealt with. Had its ESC counted as a key, the program would have quit and SHEET9
  // would never appear.
  session.SendKeys({"NPage"});
  ASSERT_TRUE(session.WaitForText("SHEET9   Sheet number 9")) << session.Capture();
  EXPECT_EQ(session.Capture().find("Select Type"), std::string::npos) << session.Capture();
  EXPECT_EQ(FileText(printed), "");
  session.SendKeys({"Escape"});
  ASSERT_EQ(session.WaitForExit(seconds(10)), 0) << session.Capture();
  ExpectModesBack(session);
}

// Runs the same check on two screens: the first pass on the opening prompt, which "c" then leaves
// for the list, and the second on the list, which Escape then quits.
TEST_F(ProgramOnTerminal, CtrlLAfterJunkOnThePaneRestoresEveryCellOfAPromptAndOfTheBrowseScreen) {
  TmuxSession session = Start();
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.WaitForText("(C)reate List or ESC to Quit", seconds(10))) << session.Capture();
  for (const char* next_key : {"c", "Escape"}) {
    const std::string before = session.Capture(true);
    session.WriteToTerminal(kScreenJunk);
    // The junk has to be on the pane before Ctrl-L is sent. Otherwise the redraw could come first,
    // the junk would land on top of it, and the comparison would fail for no fault of the program.
    ASSERT_TRUE(session.WaitForText("JUNK JUNK")) << session.Capture();
    session.SendKeys({"C-l"});
    ASSERT_TRUE(session.WaitForTextGone("junk")) << session.Capture();
    EXPECT_EQ(session.Capture(true), before);
    // A comparison of cells cannot show the terminal's modes, so tmux is asked for them: 1 for the
    // keypad mode being on, 0 for the cursor being hidden.
    EXPECT_EQ(session.PaneFormat("#{keypad_flag}#{cursor_flag}"), "10");
    session.SendKeys({next_key});
    // Only the first pass has another screen to wait for. After Escape the loop ends, and the wait
    // for the exit takes over.
    if (next_key[0] == 'c') {
      ASSERT_TRUE(session.WaitForText("BUDGET   Budget 1991")) << session.Capture();
    }
  }
  ASSERT_EQ(session.WaitForExit(seconds(10)), 0) << session.Capture();
  ExpectModesBack(session);
}

TEST_F(ProgramOnTerminal, AFatalWorksheetErrorLeavesTheScreenTheReportAndAUsableTerminal) {
  // The length 5 is given because the text contains zero bytes. Without it the string would end at
  // the first of them and the file would be empty instead of cut short.
  WriteWorksheetFile(Dir_ / "CUT.WK1", std::string("\x00\x00\x02\x00\x06", 5));
  TmuxSession session = Start({.Rows = 30});  // the screen takes all 30 rows
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.WaitForText("(C)reate List or ESC to Quit", seconds(10))) << session.Capture();
  session.SendKeys({"c"});
  // The exit status is the number of the run-time error, the same 100 that the report prints.
  ASSERT_EQ(session.WaitForExit(seconds(10)), 100) << session.Capture();
  ASSERT_TRUE(session.WaitForText("PROMPT>"));
  const CapturedScreen screen = session.CaptureScreen();
  // The last screen stays, moved up three rows for the report below it.
  EXPECT_EQ(RowText(screen, 6, 24, 29), "Updating Directory Now.......");
  // The bottom bar stood on row 29, the last of 30, and moved up three rows to 26. That frees rows
  // 27 and 28 for the two lines of the report and row 29 for the prompt.
  EXPECT_EQ(RowText(screen, 26, 0, 5), "Move:");
  EXPECT_EQ(RowText(screen, 27), "Runtime error 100 at 0002:0002.");
  EXPECT_EQ(RowText(screen, 28), "Worksheet: CUT.WK1");
  EXPECT_EQ(RowText(screen, 29), "PROMPT>");
  ExpectModesBack(session);
  // The run ended while the list was being built, and no list file, not even a partial one, may be
  // left behind.
  EXPECT_FALSE(std::filesystem::exists(Dir_ / "List123.Txt"));
}

// A signal leaves the shell's prompt below the screen however many rows it
// has: at start, and after a resize has laid the screen out afresh.
TEST_F(ProgramOnTerminal, ATerminatedRunLeavesThePromptBelowAScreenOfAnyHeight) {
  TmuxSession session = Start({.Rows = 40});
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.WaitForText("(C)reate List or ESC to Quit", seconds(10))) << session.Capture();
  session.SendKeys({"c"});
  ASSERT_TRUE(session.WaitForText("BUDGET   Budget 1991")) << session.Capture();
  // The screen starts at 40 rows and is cut to 30 before the signal. A prompt position worked out
  // once at the start would be wrong by then.
  session.Resize(80, 30);
  bool relaid = false;
  // Polls for about five seconds at least. The pane's size changes before the program has answered
  // the resize, so the size alone is not enough: the bottom bar must also stand on the new last
  // row, 29.
  for (int i = 0; i < 250 && !relaid; ++i) {
    const CapturedScreen now = session.CaptureScreen();
    relaid = now.size() == 30u && RowText(now, 29, 0, 5) == "Move:";
    if (!relaid) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(relaid) << session.Capture();
  const std::optional<int> pid = session.ProbePid();
  ASSERT_TRUE(pid);
  ASSERT_EQ(::kill(*pid, SIGTERM), 0);
  // A shell reports a program killed by a signal as 128 plus the signal's number, here 128 + 15 =
  // 143. A program that caught the signal and returned normally would give its own status instead.
  ASSERT_EQ(session.WaitForExit(seconds(10)), 128 + SIGTERM) << session.Capture();
  ASSERT_TRUE(session.WaitForText("PROMPT>"));
  const CapturedScreen screen = session.CaptureScreen();
  EXPECT_EQ(RowText(screen, 29), "PROMPT>") << session.Capture();
  // The screen moved up for what the shell wrote, its bottom bar whole.
  const bool bar_above = RowText(screen, 28, 0, 5) == "Move:" || RowText(screen, 27, 0, 5) == "Move:";
  EXPECT_TRUE(bar_above) << session.Capture();
  ExpectModesBack(session);
}

TEST_F(ProgramOnTerminal, BrowsesAt80x24And100x40AndFindsAcrossAResize) {
  TmuxSession session = Start({.Rows = 24});
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.WaitForText("(C)reate List or ESC to Quit", seconds(10))) << session.Capture();
  session.SendKeys({"c"});
  ASSERT_TRUE(session.WaitForText("BUDGET   Budget 1991")) << session.Capture();
  CapturedScreen screen = session.CaptureScreen();
  ASSERT_EQ(screen.size(), 24u);
  EXPECT_EQ(RowText(screen, 0, 0, 4), "Dir:");
  // In name order row 1 is BUDGET, rows 2 and 3 are SHEET0 and SHEET1, rows 4 to 13 SHEET10 to
  // SHEET19, row 14 SHEET2, and SHEET20 follows on row 15. That puts SHEET27 on row 22.
  EXPECT_EQ(RowText(screen, 22, 1, 7), "SHEET27");  // 22 lines a page
  EXPECT_EQ(RowText(screen, 23, 0, 21), "Move: ↑ ↓ Pg Dn Pg Up");
  EXPECT_EQ(RowText(screen, 23, 49, 31), "  (P)rint  (U)pdate  ESC = Quit");
  session.SendKeys({"End"});
  ASSERT_TRUE(session.WaitForText("SHEET9   Sheet number 9")) << session.Capture();
  EXPECT_EQ(RowText(session.CaptureScreen(), 22, 1, 6), "SHEET9");

  session.SendKeys({"/"});
  session.SendLiteral("NUMBER 2");
  // Case is ignored: "NUMBER 2" is found in "Sheet number 2" and in "Sheet number 20" to "29",
  // which makes 11 of the 31 lines.
  ASSERT_TRUE(session.WaitForText("11 of 31")) << session.Capture();
  // Enter closes the field but keeps the filter, which the bottom bar then shows with its count.
  // The matches fill rows 1 to 11, so row 12 has to be empty.
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitForText("/NUMBER 2 11 of 31")) << session.Capture();
  screen = session.CaptureScreen();
  EXPECT_EQ(RowText(screen, 1, 1, 23), "SHEET2   Sheet number 2");
  EXPECT_EQ(RowText(screen, 11, 1, 24), "SHEET29  Sheet number 29");
  EXPECT_EQ(RowText(screen, 12), "");
  EXPECT_EQ(RowText(screen, 23, 0, 5), "Move:");

  // The bottom bar once it stands on the last of rows.
  const auto bar_on_row = [&session](int rows) {
    for (int i = 0; i < 250; ++i) {
      const CapturedScreen now = session.CaptureScreen();
      if (now.size() == static_cast<std::size_t>(rows) && RowText(now, rows - 1, 0, 5) == "Move:") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  };

  // Taller: the filter holds, on the new last row.
  session.Resize(100, 40);
  ASSERT_TRUE(bar_on_row(40)) << session.Capture();
  // The filter text follows the 21 cells of the key help and one blank, hence column 22. Its 18
  // cells are "/NUMBER 2", a blank and "11 of 31".
  EXPECT_EQ(RowText(session.CaptureScreen(), 39, 22, 18), "/NUMBER 2 11 of 31");
  session.SendKeys({"Escape"});  // drops the filter: all 31 lines on one page of 38
  // SHEET9 does not match the filter, so its line can only appear once the filter has been
  // dropped.
  ASSERT_TRUE(session.WaitForText("SHEET9   Sheet number 9")) << session.Capture();
  screen = session.CaptureScreen();
  EXPECT_EQ(RowText(screen, 1, 1, 6), "BUDGET");
  EXPECT_EQ(RowText(screen, 31, 1, 6), "SHEET9");
  EXPECT_EQ(RowText(screen, 39, 0, 5), "Move:");
  // The pane is 100 columns wide, and the 20 to the right of column 79 have to stay blank.
  EXPECT_EQ(RowText(screen, 39, 80), "") << "the layout keeps its 80 columns";

  session.Resize(80, 24);
  ASSERT_TRUE(bar_on_row(24)) << session.Capture();
  screen = session.CaptureScreen();
  EXPECT_EQ(RowText(screen, 1, 1, 6), "BUDGET");
  EXPECT_EQ(RowText(screen, 22, 1, 7), "SHEET27");

  // A paste into the find field is typed, its ESC dropped; Backspace and ESC work as keys.
  session.SendKeys({"/"});
  // With the ESC dropped the field holds "budget 1991", which one line matches, so row 2 is empty.
  // Had the ESC acted as a key, it would have closed the field in the middle of the paste.
  session.Paste("budget\x1b 1991");
  ASSERT_TRUE(session.WaitForText("Find: budget 1991_")) << session.Capture();
  ASSERT_TRUE(session.WaitForText("1 of 31")) << session.Capture();
  EXPECT_EQ(RowText(session.CaptureScreen(), 2), "");
  session.SendKeys({"Escape"});
  ASSERT_TRUE(bar_on_row(24)) << session.Capture();
  // SHEET27 is back on row 22, so closing the field with ESC brought back all 31 lines and did not
  // quit the program.
  EXPECT_EQ(RowText(session.CaptureScreen(), 22, 1, 7), "SHEET27");
  session.SendKeys({"q"});
  ASSERT_EQ(session.WaitForExit(seconds(10)), 0) << session.Capture();
  ExpectModesBack(session);
}

// The parameter is the value of TERM. The worksheets and helpers come from the base fixture, so
// each terminal type starts from the same directory.
class KeypadOnTerminal : public ProgramOnTerminal, public ::testing::WithParamInterface<const char*> {};

TEST_P(KeypadOnTerminal, KeypadKeysAndUnknownSequencesDoNotEndTheRun) {
  TmuxSession session = Start({.Term = GetParam()});
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.WaitForText("(C)reate List or ESC to Quit", seconds(10))) << session.Capture();
  const std::vector<std::string> keypad = {"KP0", "KP1", "KP2", "KP3", "KP4", "KP5", "KP6", "KP7",
                                           "KP8", "KP9", "KP.", "KP/", "KP*", "KP-", "KP+", "KPEnter"};
  session.SendKeys(keypad);
  // Alt combinations arrive as an ESC followed by the key. ESC alone would quit at this prompt, so
  // a program that took them apart would already have ended.
  session.SendKeys({"M-x", "M-Escape", "C-Left"});
  // These three sequences stand for no key the program knows, and each starts with ESC. They have
  // to be swallowed whole, since a leftover ESC would end the run here.
  session.SendLiteral("\x1b[99~\x1b[E\x1bO5P");
  session.SendKeys({"c"});  // the prompt is still waiting for its key
  ASSERT_TRUE(session.WaitForText("BUDGET   Budget 1991")) << session.Capture();

  // The keypad's 3 and 9 are Page Down and Page Up.
  session.SendKeys({"KP3"});
  ASSERT_TRUE(session.WaitForText("SHEET9   Sheet number 9")) << session.Capture();
  EXPECT_EQ(RowText(session.CaptureScreen(), 23, 1, 6), "SHEET9");
  session.SendKeys({"KP9"});
  ASSERT_TRUE(session.WaitForText("BUDGET   Budget 1991")) << session.Capture();
  // The keypad's / is the find key; ESC closes the field.
  session.SendKeys({"KP/"});
  ASSERT_TRUE(session.WaitForText("Find: _")) << session.Capture();
  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitForText("Move:")) << session.Capture();
  std::vector<std::string> browse_keypad = keypad;
  // The keypad's slash is left out this time because it opens the find field, and the keys after
  // it would be typed there instead of reaching the list.
  std::erase(browse_keypad, "KP/");
  session.SendKeys(browse_keypad);
  // M-u is ESC and u. Were only the ESC dropped, the u left over would open the update menu.
  session.SendKeys({"M-x", "M-u", "C-Left"});
  session.SendLiteral("\x1b[99~\x1b[E\x1bO5P");
  session.SendKeys({"v"});  // still browsing
  ASSERT_TRUE(session.WaitForText("Version Number 1.2")) << session.Capture();
  session.SendKeys({"Escape"});
  ASSERT_EQ(session.WaitForExit(seconds(10)), 0) << session.Capture();
  ASSERT_TRUE(session.WaitForText("PROMPT>"));
  EXPECT_EQ(RowText(session.CaptureScreen(), 0, 0, 25), "Thanks For Using KALDREX ");
  ExpectModesBack(session);
}

// The test names are spelled out because gtest allows only letters, digits and underscores in
// them, and "tmux-256color" has a hyphen.
INSTANTIATE_TEST_SUITE_P(
    Terminals, KeypadOnTerminal, ::testing::Values("tmux-256color", "screen", "xterm"), [](const auto& info) {
      return std::string(info.param[0] == 't' ? "Tmux" : info.param[0] == 's' ? "Screen" : "Xterm");
    });

// A way out of the program, on a terminal whose strings carry padding.
enum class WayOut { kQuit, kCtrlC, kFatalError, kTerminated, kCrash };

// Status is what the shell reports: the program's own exit code, or 128 plus the number of the
// signal that killed it.
struct WayOutCase {
  const char* Name;
  WayOut Way;
  int Status;
};

// gtest uses this to print the parameter by its name; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const WayOutCase& c) { return out << c.Name; }

class PaddedTerminal : public ProgramOnTerminal, public ::testing::WithParamInterface<WayOutCase> {};

// The vt100 description holds strings with padding marks such as "$<5>", which curses has to take
// out before sending them. Strings written past curses on the way out would carry the marks to the
// pane, so each way of ending is tried.
TEST_P(PaddedTerminal, NoPaddingReachesThePane) {
  const WayOutCase& c = GetParam();
  // Only this case needs the cut worksheet, and it has to exist before "c" starts building the
  // list.
  if (c.Way == WayOut::kFatalError) WriteWorksheetFile(Dir_ / "CUT.WK1", std::string("\x00\x00\x02\x00\x06", 5));
  TmuxSession session = Start({.Term = "vt100"});
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.WaitForText("(C)reate List or ESC to Quit", seconds(10))) << session.Capture();
  const std::filesystem::path output = session.Directory() / "output";
  // Recording starts once the prompt stands, so the file holds what is written on the way out and
  // not the drawing of the first screen.
  session.PipeOutputTo(output);
  switch (c.Way) {
    case WayOut::kQuit:
      session.SendKeys({"Escape"});
      break;
    case WayOut::kCtrlC:
      session.SendKeys({"C-c"});
      break;
    case WayOut::kFatalError:
      session.SendKeys({"c"});
      break;
    case WayOut::kTerminated:
    case WayOut::kCrash: {
      const std::optional<int> pid = session.ProbePid();
      ASSERT_TRUE(pid);
      ASSERT_EQ(::kill(*pid, c.Way == WayOut::kCrash ? SIGSEGV : SIGTERM), 0);
      break;
    }
  }
  ASSERT_EQ(session.WaitForExit(seconds(10)), c.Status) << session.Capture();
  ASSERT_TRUE(session.WaitForText("PROMPT>"));
  EXPECT_EQ(session.Capture().find("$<"), std::string::npos) << session.Capture();
  std::string written;
  // tmux fills the file on its own schedule, so it is read again until the prompt is in it, for up
  // to 100 tries 20 ms apart. Since the prompt is written last, what the program wrote before it
  // is then there too.
  for (int i = 0; i < 100 && (written = FileText(output)).find("PROMPT>") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NE(written.find("PROMPT>"), std::string::npos);
  // The pane is not enough evidence, because a mark could have been overwritten or cleared there.
  // The recorded bytes keep it.
  EXPECT_EQ(written.find("$<"), std::string::npos);
  ExpectModesBack(session);
}

INSTANTIATE_TEST_SUITE_P(WaysOut, PaddedTerminal,
                         ::testing::Values(WayOutCase{"Quit", WayOut::kQuit, 0},
                                           WayOutCase{"CtrlC", WayOut::kCtrlC, 130},
                                           WayOutCase{"FatalError", WayOut::kFatalError, 100},
                                           WayOutCase{"Terminated", WayOut::kTerminated, 128 + SIGTERM},
                                           WayOutCase{"Crash", WayOut::kCrash, 128 + SIGSEGV}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The refusal has to come before anything is drawn: the message starts on the pane's first row,
// the terminal's modes are as before, and no list file is made.
TEST_F(ProgramOnTerminal, ATerminalThatCannotAddressTheCursorIsRefused) {
  TmuxSession session = Start({.Term = "dumb"});
  ASSERT_TRUE(session.Started());
  ASSERT_EQ(session.WaitForExit(seconds(10)), 1) << session.Capture();
  ASSERT_TRUE(session.WaitForText("PROMPT>"));
  const CapturedScreen screen = session.CaptureScreen();
  // The message is longer than one row of 80. "cursor" ends exactly at the 80th cell and the
  // semicolon opens the next row, so joining the two rows gives back the text with no blank lost.
  EXPECT_EQ(RowText(screen, 0) + RowText(screen, 1),
            "kaldrex: KALDREX cannot use this terminal (TERM=dumb): it cannot move the cursor; try "
            "TERM=xterm-256color, or the batch modes --update and --report.");
  EXPECT_EQ(RowText(screen, 2), "PROMPT>");
  EXPECT_FALSE(std::filesystem::exists(Dir_ / "List123.Txt"));
  ExpectModesBack(session);
}

TEST_F(ProgramOnTerminal, CtrlCEndsTheRunOnATerminalTooSmall) {
  TmuxSession session = Start({.Columns = 60, .Rows = 20});
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.WaitForText("press Ctrl-C to quit.", seconds(10))) << session.Capture();
  // Escape would have ended the run with status 0 and "c" would have started a list. Status 130
  // and the missing list file below show that neither was acted on.
  session.SendKeys({"Escape", "c"});  // not acted on while the screen cannot be seen
  session.SendKeys({"C-c"});
  ASSERT_EQ(session.WaitForExit(seconds(10)), 130) << session.Capture();
  ExpectModesBack(session);
  EXPECT_FALSE(std::filesystem::exists(Dir_ / "List123.Txt"));
}

// The parameter is the signal's number, used both to send the signal and to work out the expected
// status.
class CrashOnTerminal : public ProgramOnTerminal, public ::testing::WithParamInterface<int> {};

TEST_P(CrashOnTerminal, RestoresTheTerminalAndDiesOfTheSignal) {
  TmuxSession session = Start();
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.WaitForText("(C)reate List or ESC to Quit", seconds(10))) << session.Capture();
  const std::optional<int> pid = session.ProbePid();
  ASSERT_TRUE(pid);
  ASSERT_EQ(::kill(*pid, GetParam()), 0);
  // The status shows that the program did not just clean up and exit: after restoring the terminal
  // it still died of the same signal, so the shell sees 128 plus its number.
  ASSERT_EQ(session.WaitForExit(seconds(10)), 128 + GetParam()) << session.Capture();
  ASSERT_TRUE(session.WaitForText("PROMPT>"));
  EXPECT_NE(session.Capture().find("Worksheet List Not Found"), std::string::npos);  // the last screen stays
  ExpectModesBack(session);
}

// sigabbrev_np gives the name without its SIG prefix, such as ABRT, which is a valid test name.
INSTANTIATE_TEST_SUITE_P(Signals, CrashOnTerminal, ::testing::Values(SIGABRT, SIGSEGV),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace kaldrex::testing
