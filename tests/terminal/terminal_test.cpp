// The terminal backend on a real terminal: the probe runs in a tmux pane,
// and the tests read what a user would see there.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "text/cp437.h"
#include "tmux_session.h"

namespace kaldrex::testing {
namespace {

using std::chrono::milliseconds;

// Separated by blanks and looked up as whole words in the stty output, so a mode can be added here
// without touching the check.
constexpr const char* kNormalModes = "echo icanon isig icrnl opost";

// Holds no state: each test starts its own session with the options it needs. Its one task is to
// skip the test where tmux is missing.
class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }
};

// The words of `stty -a` that a raw, no-echo terminal lacks (or shows with a '-').
void ExpectNormalModes(const std::string& stty) {
  // This leaves only the helper, not the test that called it. It stops an empty record from being
  // reported as five separate missing modes.
  ASSERT_FALSE(stty.empty()) << "no modes recorded";
  std::istringstream words(stty);
  std::vector<std::string> seen{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
  std::istringstream wanted(kNormalModes);
  // Each missing mode is reported on its own, with the full stty output. A mode that is off
  // appears as "-echo" and does not equal the wanted word.
  for (std::string mode; wanted >> mode;)
    EXPECT_NE(std::find(seen.begin(), seen.end(), mode), seen.end()) << mode << " is not back on:\n" << stty;
}

// The terminal as the shell had it, after the program ended.
void ExpectGivenBack(const TmuxSession& pane) {
  // The stty words do not cover bracketed paste, which the terminal keeps for itself, so a real
  // paste at the shell is tried as well.
  ExpectNormalModes(pane.ModesAfterExit());
  EXPECT_TRUE(pane.PasteArrivesAsTyped()) << pane.Capture();
}

// The count is in glyphs. The frame characters take several bytes each in UTF-8, so the
// std::string constructor that repeats one char cannot build these rows.
std::string Repeat(const std::string& glyph, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += glyph;
  return text;
}

// The probe's two windows: style 2 at columns 4-43, rows 2-9 (14 on 1), and
// style 4 at columns 47-74, rows 11-17 (15 on 4); and a bar on the last row.
void ExpectWindowGlyphs(const CapturedScreen& screen, int first_row = 2) {
  // The rows below are counted from first_row, so a screen that has scrolled can be checked too:
  // moved up by one row, it is passed 1 instead of 2. The 40 cells are the two corners, 16 and 15
  // line glyphs and the 7 of the title, whose odd cell goes to the left.
  EXPECT_EQ(RowText(screen, first_row, 4, 40), "╔" + Repeat("═", 16) + " Probe " + Repeat("═", 15) + "╗");
  EXPECT_EQ(RowText(screen, first_row + 2, 4, 40), "║ Framed text" + std::string(26, ' ') + "║");
  EXPECT_EQ(RowText(screen, first_row + 7, 4, 40), "╚" + Repeat("═", 38) + "╝");
  EXPECT_EQ(RowText(screen, first_row + 9, 47, 28), Repeat("█", 10) + " Blocks " + Repeat("█", 10));
  EXPECT_EQ(RowText(screen, first_row + 10, 47, 28), "▌" + std::string(26, ' ') + "▐");
  EXPECT_EQ(RowText(screen, first_row + 15, 47, 28), Repeat("█", 28));
  // The bar stands 22 rows below the first window's top, on row 24 of a pane of 25 rows. With
  // another height that distance changes, and this helper does not fit.
  EXPECT_EQ(RowText(screen, first_row + 22, 0, 10), "Bottom bar");
}

// Takes the column first and then the row, the other way round from RowText. The result refers
// into the given screen, which has to outlive it, so pass a named screen and not a fresh capture.
const CapturedCell& CellAt(const CapturedScreen& screen, int column, int row) {
  // Static, so that a reference to it stays valid after the return. A place outside the screen
  // thus gives a failed comparison with a telling glyph instead of a read past the end.
  static const CapturedCell missing{"<none>"};
  if (row >= static_cast<int>(screen.size()) ||
      column >= static_cast<int>(screen[static_cast<std::size_t>(row)].size()))
    return missing;
  return screen[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

// The expected colours for one terminal type. With 16 colours the bright ones have numbers of
// their own, 93 and 97; with 8 they are the plain 33 and 37 plus bold.
struct ColourCase {
  const char* Term;
  int Yellow;  // PC 14
  int White;   // PC 15
  bool Bold;   // brightness through bold
};

// Gives gtest a readable name to print for the parameter when a test fails.
std::ostream& operator<<(std::ostream& out, const ColourCase& c) { return out << c.Term; }

class FramedWindowTest : public TerminalTest, public ::testing::WithParamInterface<ColourCase> {};

// The screen is read twice, while the program waits for a key and after it has ended. The second
// look shows that leaving neither clears the windows nor switches to another screen.
TEST_P(FramedWindowTest, ShowsFrameGlyphsAndColoursAndStaysAfterExit) {
  const ColourCase& c = GetParam();
  TmuxSession pane("window", PaneOptions{.Term = c.Term});
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitForText("Framed text")) << pane.Capture();
  const CapturedScreen screen = pane.CaptureScreen();
  ExpectWindowGlyphs(screen);

  // Three places stand for the three colour pairs: the corner and the text of the first window
  // share yellow on blue, the second window's frame is white on red, and column 0 lies outside
  // both.
  const CapturedCell& corner = CellAt(screen, 4, 2);
  EXPECT_EQ(corner.Foreground, c.Yellow);
  EXPECT_EQ(corner.Background, 44);  // PC blue
  EXPECT_EQ(corner.Bold, c.Bold);
  const CapturedCell& text = CellAt(screen, 6, 4);
  EXPECT_EQ(text.Glyph, "F");
  EXPECT_EQ(text.Foreground, c.Yellow);
  EXPECT_EQ(text.Background, 44);
  const CapturedCell& block = CellAt(screen, 47, 11);
  EXPECT_EQ(block.Foreground, c.White);
  EXPECT_EQ(block.Background, 41);  // PC red
  EXPECT_EQ(block.Bold, c.Bold);
  const CapturedCell& outside = CellAt(screen, 0, 4);
  EXPECT_EQ(outside.Foreground, 37);  // PC light grey on black
  EXPECT_EQ(outside.Background, 40);
  // Light grey is not a bright colour, so the cell must not be bold even on the terminal that
  // shows brightness through bold.
  EXPECT_FALSE(outside.Bold);

  pane.SendKeys({"Enter"});
  ASSERT_EQ(pane.WaitForExit(), 0);
  ASSERT_TRUE(pane.WaitForText("PROMPT>"));
  const CapturedScreen after = pane.CaptureScreen();
  // The window is checked at the same rows as before, so the shell's prompt did not make the
  // screen scroll.
  ExpectWindowGlyphs(after);
  // The prompt comes where the program's (hidden) cursor stood: after "Solid frame".
  EXPECT_EQ(RowText(after, 13, 49, 18), "Solid framePROMPT>");
  ExpectGivenBack(pane);
}

INSTANTIATE_TEST_SUITE_P(Terminals, FramedWindowTest,
                         ::testing::Values(ColourCase{"tmux-256color", 93, 97, false},
                                           ColourCase{"screen", 33, 37, true}),
                         [](const auto& info) {
                           // The bold flag decides the name, as the one thing that tells the two
                           // cases apart without using the terminal's name and its hyphen.
                           return std::string(info.param.Bold ? "EightColours" : "SixteenColours");
                         });

// Colours can be missing for two reasons: the user asked for none on a terminal that has them, or
// the terminal type has none. Both have to lead to the same screen.
struct MonochromeCase {
  const char* Name;
  const char* Term;
  bool NoColor;
};

std::ostream& operator<<(std::ostream& out, const MonochromeCase& c) { return out << c.Name; }

class MonochromeTest : public TerminalTest, public ::testing::WithParamInterface<MonochromeCase> {};

TEST_P(MonochromeTest, ShowsAttributesWithoutColours) {
  TmuxSession pane("window", PaneOptions{.Term = GetParam().Term, .NoColor = GetParam().NoColor});
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitForText("Framed text")) << pane.Capture();
  const CapturedScreen screen = pane.CaptureScreen();
  ExpectWindowGlyphs(screen);
  // The whole pane is searched, because a single cell with a colour set would break the rule. -1
  // stands for a cell that was given no colour.
  for (const auto& row : screen)
    for (const CapturedCell& cell : row) {
      ASSERT_EQ(cell.Foreground, -1) << "colour on a monochrome screen";
      ASSERT_EQ(cell.Background, -1) << "colour on a monochrome screen";
    }
  // The same corner, text and block cells as in the colour test, as column and row. With no
  // colours to tell the windows from the background, reverse and bold have to do it.
  for (const auto& [column, row] : {std::pair{4, 2}, std::pair{6, 4}, std::pair{47, 11}}) {
    EXPECT_TRUE(CellAt(screen, column, row).Reverse) << column << "," << row;
    EXPECT_TRUE(CellAt(screen, column, row).Bold) << column << "," << row;
  }
  // A cell outside the windows has to stay plain, or the windows would not stand out from it.
  EXPECT_FALSE(CellAt(screen, 0, 4).Reverse);
  EXPECT_FALSE(CellAt(screen, 0, 4).Bold);
  pane.SendKeys({"Enter"});
  EXPECT_EQ(pane.WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, MonochromeTest,
                         ::testing::Values(MonochromeCase{"NoColorSet", "tmux-256color", true},
                                           MonochromeCase{"TerminalWithoutColours", "vt220", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TerminalTest, OutsideAUtf8LocaleShowsAsciiStandIns) {
  TmuxSession pane("window", PaneOptions{.Locale = "C"});
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitForText("Framed text")) << pane.Capture();
  const std::string text = pane.Capture();
  // The frame checks below look at a few rows only. This one covers each byte of the capture, so
  // that a UTF-8 glyph anywhere on the pane is found.
  EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
      << text;
  // The text already captured is parsed instead of capturing again, so both checks judge the same
  // moment.
  const CapturedScreen screen = ParseCapture(text);
  EXPECT_EQ(RowText(screen, 2, 4, 40), "+" + std::string(16, '=') + " Probe " + std::string(15, '=') + "+");
  EXPECT_EQ(RowText(screen, 4, 4, 40), "| Framed text" + std::string(26, ' ') + "|");
  // The solid frame loses its shapes here: the full block and the two half blocks all become "#".
  EXPECT_EQ(RowText(screen, 11, 47, 28), std::string(10, '#') + " Blocks " + std::string(10, '#'));
  EXPECT_EQ(RowText(screen, 12, 47, 28), "#" + std::string(26, ' ') + "#");
  pane.SendKeys({"Enter"});
  EXPECT_EQ(pane.WaitForExit(), 0);
}

// Two checks that need each other: the pane shows whether each code has its glyph, and the
// recorded bytes show whether a control code was sent raw on the way.
TEST_F(TerminalTest, EveryCodeShowsItsGlyphAndNoControlByteReachesTheTerminal) {
  TmuxSession pane("glyphs");
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitForText("Glyphs ready.")) << pane.Capture();
  const std::filesystem::path output = pane.Directory() / "output";
  // Recording starts after the first screen is up and before the key that draws the block, so the
  // file holds the drawing of the 256 codes and the program's end.
  pane.PipeOutputTo(output);
  pane.SendKeys({"Enter"});
  ASSERT_TRUE(pane.WaitForText("Glyphs:")) << pane.Capture();
  const CapturedScreen screen = pane.CaptureScreen();
  // Row r of the block holds codes 16r to 16r + 15 and stands on screen row r + 2. Codes 16 to 31,
  // for example, are r = 1 and are read from screen row 3.
  for (int row = 0; row < 16; ++row) {
    std::string codes;
    for (int column = 0; column < 16; ++column) codes.push_back(static_cast<char>(row * 16 + column));
    EXPECT_EQ(RowText(screen, row + 2, 2, 16), Cp437ToUtf8(codes)) << "codes " << row * 16 << "-" << row * 16 + 15;
  }
  pane.SendKeys({"Enter"});
  // The program has ended by now, so the recording also takes in the sequences with which it gives
  // the terminal back.
  ASSERT_EQ(pane.WaitForExit(), 0);

  // What curses itself sends: escape sequences, cursor motion, the shift codes of sgr0.
  const std::string allowed = "\x1b\r\n\b\t\x0e\x0f";
  // Bytes such as 7, the bell, may not appear at all. The seven allowed ones are needed for
  // drawing, so this check says nothing of codes 8, 9, 10, 13, 14, 15 and 27; for those the glyph
  // comparison above has to do.
  for (char c : FileText(output)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      EXPECT_NE(allowed.find(c), std::string::npos) << "control byte " << int{byte};
    }
  }
}

// Stands outside the TerminalTest fixture because it needs no tmux: the point is that there is no
// terminal, so the probe runs through the system's shell with its input and output redirected.
TEST(TerminalOpen, FailsWithAMessageAndWritesNothingWithoutATerminal) {
  // The process id in the name keeps two test programs that run at the same time out of each
  // other's files.
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("kaldrex-open-" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory);
  // The paths are set in single quotes so that blanks in them do not split the command.
  const std::string command = std::string("'") + KALDREX_TERMINAL_PROBE + "' window </dev/null >'" +
                              (directory / "out").string() + "' 2>'" + (directory / "err").string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  // 2 is what the probe returns when Open() gives no backend. The message is printed by the probe,
  // from the text the backend hands over.
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(FileText(directory / "err"), "KALDREX needs a terminal: its standard input and output must be one.\n");
  // Output stays empty: not even an escape sequence may be written to something that is not a
  // terminal.
  EXPECT_EQ(FileText(directory / "out"), "");
  std::filesystem::remove_all(directory);
}

// Message is only the part that differs. The advice to try another TERM is common to the three and
// is added in the test.
struct RefusalCase {
  const char* Name;
  const char* Term;  // null: not set
  const char* Message;
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c) { return out << c.Name; }

class RefusedTerminalTest : public TerminalTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedTerminalTest, GetsAOneLineMessageAndNothingDrawn) {
  const RefusalCase& c = GetParam();
  std::vector<std::string> command = {KALDREX_TERMINAL_PROBE, "window"};
  // The session itself sets TERM, so the only way to start the probe without one is to put "env -u
  // TERM" in front of the command. The pane still gets a usable type, which the shell around the
  // probe sees.
  if (c.Term == nullptr) command.insert(command.begin(), {"env", "-u", "TERM"});
  TmuxSession pane(command, PaneOptions{.Term = c.Term != nullptr ? c.Term : "tmux-256color"});
  ASSERT_TRUE(pane.Started());
  ASSERT_EQ(pane.WaitForExit(), 2) << pane.Capture();
  ASSERT_TRUE(pane.WaitForText("PROMPT>"));
  const CapturedScreen after = pane.CaptureScreen();
  // One line, however many rows the pane wraps it into.
  std::string first_rows;
  int row = 0;
  // Gathers rows until the prompt and so does not depend on how wide the pane is. The limit of 25
  // ends the loop if the prompt is missing, and the comparison then fails.
  for (; row < 25 && RowText(after, row) != "PROMPT>"; ++row) first_rows += RowText(after, row);
  EXPECT_EQ(first_rows,
            std::string(c.Message) + "; try TERM=xterm-256color, or the batch modes --update and --report.");
  // Starts one row below the prompt. The remaining rows have to be blank, which shows that no
  // window was drawn before the refusal.
  for (++row; row < 25; ++row) EXPECT_EQ(RowText(after, row), "") << "row " << row;
  ExpectNormalModes(pane.ModesAfterExit());
}

INSTANTIATE_TEST_SUITE_P(
    Types, RefusedTerminalTest,
    ::testing::Values(
        RefusalCase{"Unknown", "no-such-terminal", "KALDREX finds no terminfo entry for TERM=no-such-terminal"},
        RefusalCase{"Unset", nullptr, "KALDREX needs the terminal's type, but TERM is not set"},
        RefusalCase{"Dumb", "dumb", "KALDREX cannot use this terminal (TERM=dumb): it cannot move the cursor"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The parameter is the value of TERM. The same keys are sent each time, and the same codes have to
// come out whichever terminal description translates them.
class KeysTest : public TerminalTest, public ::testing::WithParamInterface<const char*> {};

// A special key is shown as "K:0," and its scan code, because the probe reads a 0 first and the
// scan code with a second read. Plain keys show one number.
TEST_P(KeysTest, ArriveAsPcCodesWithUnknownSequencesDroppedAndEscapeWithoutDelay) {
  TmuxSession pane("keys", PaneOptions{.Term = GetParam()});
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitForText("Press keys")) << pane.Capture();
  // These 16 keys give the first 16 expected entries, from Up as 0,72 to Backspace as 8.
  pane.SendKeys({"Up", "Down", "Left", "Right", "PPage", "NPage", "Home", "End", "IC", "DC", "F1", "F9", "F10", "a",
                 "Enter", "BSpace"});
  // The pane sends this letter as two bytes of UTF-8, but the program has to see one key with its
  // code page 437 number, 130.
  pane.SendLiteral("é");
  // The keypad in application mode: as the PC keypad without NumLock.
  pane.SendKeys({"KP0", "KP8", "KP3", "KP5", "KPEnter", "KP*", "KP/"});
  // Sequences that stand for no key, and Alt-letters: nothing, and no ESC.
  pane.SendKeys({"M-x", "M-c", "C-Up", "F12"});
  // Each of these starts with ESC, and ESC ends the probe. If one were split into an ESC and its
  // remaining characters, the z below would never be shown.
  pane.SendLiteral("\x1b[99~\x1b[E\x1bOz");
  // A marker: input is read in order, so once its 122 is on the pane, the sequences before it have
  // had their chance to show something.
  pane.SendKeys({"z"});
  // 24 entries: 16 from the first keys, one for the accented letter, six from the keypad and one
  // for z. Seven keypad keys were sent, but the 5 gives no code.
  const std::vector<std::string> expected = {"K:0,72", "K:0,80", "K:0,75", "K:0,77", "K:0,73", "K:0,81",
                                             "K:0,71", "K:0,79", "K:0,82", "K:0,83", "K:0,59", "K:0,67",
                                             "K:0,68", "K:97",   "K:13",   "K:8",    "K:130",  "K:0,82",
                                             "K:0,72", "K:0,81", "K:13",   "K:42",   "K:47",   "K:122"};
  ASSERT_TRUE(pane.WaitForText(expected.back())) << pane.Capture();
  // The probe's window scrolls: its rows hold the last keys read, in order.
  std::vector<std::string> shown;
  const CapturedScreen screen = pane.CaptureScreen();
  for (int row = 0; row < 25; ++row)
    if (RowText(screen, row).starts_with("K:")) shown.push_back(RowText(screen, row));
  // Guards the comparison below, which takes as many entries from the end of the list as were
  // shown. With no rows at all it would compare two empty lists and pass.
  ASSERT_GE(shown.size(), 20u) << pane.Capture();
  // Compares with the end of the list, since the oldest rows may have scrolled away: with 23 rows
  // shown, for instance, it leaves out the first entry.
  EXPECT_EQ(shown,
            std::vector<std::string>(expected.end() - static_cast<std::ptrdiff_t>(shown.size()), expected.end()));

  // The time is taken before the key is sent and so includes what tmux needs to send it and to
  // show the answer. The limit therefore leaves room above the delay of the program itself.
  const auto sent = std::chrono::steady_clock::now();
  pane.SendKeys({"Escape"});
  ASSERT_TRUE(pane.WaitForText("Probe finished.")) << pane.Capture();
  // A lone ESC must not wait out a long escape-sequence timeout (a second by default).
  EXPECT_LT(std::chrono::steady_clock::now() - sent, milliseconds(600));

  ASSERT_EQ(pane.WaitForExit(), 0);
  ASSERT_TRUE(pane.WaitForText("PROMPT>"));
  const CapturedScreen after = pane.CaptureScreen();
  EXPECT_EQ(RowText(after, 0), "Probe finished.");
  // The probe clears its window before the last line, so the prompt directly below it also shows
  // that the key list is gone.
  EXPECT_EQ(RowText(after, 1), "PROMPT>");  // the cursor was left at the start of row 2
  ExpectNormalModes(pane.ModesAfterExit());
}

// The names are chosen by first letter because gtest accepts no hyphen in them.
INSTANTIATE_TEST_SUITE_P(
    Terminals, KeysTest, ::testing::Values("tmux-256color", "xterm", "screen"), [](const auto& info) {
      return std::string(info.param[0] == 't' ? "Tmux" : info.param[0] == 'x' ? "Xterm" : "Screen");
    });

// 130 is 128 plus 2, the number of SIGINT, which is what a shell reports for a program ended by
// Ctrl-C.
TEST_F(TerminalTest, CtrlCEndsTheRunWithStatus130) {
  TmuxSession pane("keys");
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitForText("Press keys")) << pane.Capture();
  pane.SendKeys({"C-c"});
  ASSERT_EQ(pane.WaitForExit(), 130);
  ASSERT_TRUE(pane.WaitForText("PROMPT>"));
  const CapturedScreen after = pane.CaptureScreen();
  // The probe's heading is on row 0. The "^C" takes the next row for itself, so the prompt does
  // not run into it.
  EXPECT_EQ(RowText(after, 1), "^C");
  EXPECT_EQ(RowText(after, 2), "PROMPT>");
  ExpectGivenBack(pane);
}

// The row holding the probe's bottom bar, -1 when there is none.
int BottomBarRow(const CapturedScreen& screen) {
  // Searches from the bottom up, so the lowest match is found. The screen may have moved up by a
  // number of rows that the caller does not know.
  for (int row = static_cast<int>(screen.size()) - 1; row >= 0; --row)
    if (RowText(screen, row, 0, 10) == "Bottom bar") return row;
  return -1;
}

// The parameter is the signal's number, used for sending it, for the expected status and for the
// test's name.
class SignalTest : public TerminalTest, public ::testing::WithParamInterface<int> {};

// Three things have to hold together: the terminal is usable again, the last screen is still
// there, and the status tells the shell which signal ended the program.
TEST_P(SignalTest, RestoresTheTerminalAndDiesOfTheSignal) {
  TmuxSession pane("window");
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitForText("Framed text")) << pane.Capture();
  const std::optional<int> pid = pane.ProbePid();
  ASSERT_TRUE(pid);
  ASSERT_EQ(::kill(*pid, GetParam()), 0);
  ASSERT_EQ(pane.WaitForExit(), 128 + GetParam());
  ASSERT_TRUE(pane.WaitForText("PROMPT>"));
  // The prompt goes on a fresh line below the last screen, after whatever
  // the shell says of the signal ("Terminated", "Aborted", ...).
  const CapturedScreen after = pane.CaptureScreen();
  const int bar = BottomBarRow(after);
  // The bar starts on row 24 and moves up one row for the prompt, and one more if the shell names
  // the signal, so 22 is the least. It has to be an ASSERT, as the next line takes the window's
  // top row from bar - 22: a bar on row 23 means the top is on row 1.
  ASSERT_GE(bar, 22) << pane.Capture();
  ExpectWindowGlyphs(after, bar - 22);
  EXPECT_EQ(RowText(after, 24), "PROMPT>");
  ExpectGivenBack(pane);
}

// Requests to end and faults are both covered. The faults are sent from outside here, which runs
// the same handlers without needing a real fault in the probe.
INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// The modes the probe's window screen holds the terminal in, as tmux sees
// them: keypad on, cursor hidden.
void ExpectProgramModes(const TmuxSession& pane, const std::string& when) {
  EXPECT_EQ(pane.PaneFormat("#{keypad_flag}#{keypad_cursor_flag}#{cursor_flag}"), "110") << when;
}

// One way of stopping and continuing the probe under a shell with job control.
struct SuspendCase {
  const char* Name;
  bool ByKey;            // Ctrl-Z typed, or SIGTSTP sent
  bool BackgroundFirst;  // bg, then fg (in a shell whose fg does not signal a running job)
};

class SuspendTest : public TerminalTest, public ::testing::WithParamInterface<SuspendCase> {};

// Follows the terminal through both changes of hands: the modes and the paste setting go back to
// the shell at the stop, and at the resume the program has to set its own again and redraw,
// because the shell has written on the pane meanwhile.
TEST_P(SuspendTest, GivesTheTerminalBackAndTakesItAgainOnResumeWithoutAKey) {
  const SuspendCase& c = GetParam();
  // bash is used only for the case that goes through the background, where the program is already
  // running again when it is brought to the front. It cannot count on a continue signal at that
  // moment to tell it to redraw.
  TmuxSession pane("window", PaneOptions{.JobControl = true,
                                         .BackgroundFirst = c.BackgroundFirst,
                                         .Shell = c.BackgroundFirst ? "bash" : "sh"});
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitForText("Framed text")) << pane.Capture();
  ExpectProgramModes(pane, "at the start");
  if (c.ByKey) {
    // Typed at the pane, so that the key takes the path a user's would. The other branch sends the
    // signal straight to the process.
    pane.SendKeys({"C-z"});
  } else {
    const std::optional<int> pid = pane.ProbePid();
    ASSERT_TRUE(pid);
    ASSERT_EQ(::kill(*pid, SIGTSTP), 0);
  }
  ASSERT_TRUE(pane.WaitForText("STOPPED>")) << pane.Capture();
  ExpectNormalModes(pane.ModesWhileStopped());
  // The reverse of the program's modes: keypad mode off and the cursor visible, as the shell needs
  // them.
  EXPECT_EQ(pane.PaneFormat("#{keypad_flag}#{cursor_flag}"), "01");
  const CapturedScreen stopped = pane.CaptureScreen();
  EXPECT_EQ(RowText(stopped, 24), "STOPPED>") << pane.Capture();
  // Bracketed paste has to be off for the shell too. The prompt's name is passed because here the
  // shell shows STOPPED> instead of its usual one.
  EXPECT_TRUE(pane.PasteArrivesAsTyped("STOPPED>")) << pane.Capture();

  const std::filesystem::path output = pane.Directory() / "output";
  // Recording starts while the program is stopped. The bytes from its start are not in the file,
  // so the sequence looked for below can only come from the resume.
  pane.PipeOutputTo(output);
  pane.SendKeys({"Enter"});  // the shell continues the program
  ASSERT_TRUE(pane.WaitForTextGone("STOPPED>")) << pane.Capture();
  ExpectWindowGlyphs(pane.CaptureScreen());  // drawn afresh where it was
  ExpectProgramModes(pane, "after the resume");
  // ESC [ ? 2004 h is the sequence that turns bracketed paste on. It changes nothing visible on
  // the pane, so it is looked for in the recorded bytes.
  EXPECT_NE(FileText(output).find("\x1b[?2004h"), std::string::npos) << "bracketed paste not on again";

  pane.SendKeys({"Enter"});  // the probe reads keys again, in its own modes
  ASSERT_EQ(pane.WaitForExit(), 0) << pane.Capture();
  ExpectNormalModes(pane.ModesAfterExit());
}

INSTANTIATE_TEST_SUITE_P(Ways, SuspendTest,
                         ::testing::Values(SuspendCase{"CtrlZ", true, false}, SuspendCase{"Sigtstp", false, false},
                                           SuspendCase{"CtrlZThenBgThenFg", true, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// SIGSTOP cannot be caught, so the program gets no chance to give the terminal back first. It can
// act only on the SIGCONT, and has to assume that the pane no longer shows what it drew.
TEST_F(TerminalTest, AStopAndAContinueFromOutsideRedrawAtOnce) {
  TmuxSession pane("window");
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitForText("Framed text")) << pane.Capture();
  const std::string before = pane.Capture(true);
  const std::optional<int> pid = pane.ProbePid();
  ASSERT_TRUE(pid);
  ASSERT_EQ(::kill(*pid, SIGSTOP), 0);
  // Written while the program is stopped, so nothing can clear it before the wait below has seen
  // it.
  pane.WriteToTerminal(kScreenJunk);
  ASSERT_TRUE(pane.WaitForText("JUNK JUNK")) << pane.Capture();
  ASSERT_EQ(::kill(*pid, SIGCONT), 0);
  // No key is sent between the continue and this wait: the redraw must not depend on the user
  // pressing something.
  ASSERT_TRUE(pane.WaitForTextGone("junk")) << pane.Capture();
  EXPECT_EQ(pane.Capture(true), before);
  ExpectProgramModes(pane, "after the continue");
  pane.SendKeys({"Enter"});
  EXPECT_EQ(pane.WaitForExit(), 0);
}

// As the junk is written past the program, curses still believes the old screen is there and would
// send no changes. Ctrl-L has to force a full redraw.
TEST_F(TerminalTest, CtrlLRedrawsEveryCellAndTheModesAndIsNoKey) {
  TmuxSession pane("window");
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitForText("Framed text")) << pane.Capture();
  const std::string before = pane.Capture(true);
  pane.WriteToTerminal(kScreenJunk);
  ASSERT_TRUE(pane.WaitForText("JUNK JUNK")) << pane.Capture();
  pane.SendKeys({"C-l"});
  ASSERT_TRUE(pane.WaitForTextGone("junk")) << pane.Capture();
  EXPECT_EQ(pane.Capture(true), before);
  ExpectProgramModes(pane, "after Ctrl-L");
  // In window mode the probe ends at the first key it reads. Still running after 300 ms, it was
  // not handed the Ctrl-L.
  EXPECT_FALSE(pane.WaitForExit(milliseconds(300)));  // the window waits for its key still
  pane.SendKeys({"Enter"});
  EXPECT_EQ(pane.WaitForExit(), 0);
}

// Bracketed says whether the program is expected to ask this terminal type for bracketed paste,
// and so whether a paste can be told from typing.
struct PasteCase {
  const char* Term;
  bool Bracketed;
};

std::ostream& operator<<(std::ostream& out, const PasteCase& c) { return out << c.Term; }

class PasteTest : public TerminalTest, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(PasteTest, ArrivesAsOnePasteWhereTheTerminalTakesBracketedPaste) {
  TmuxSession pane("keys", PaneOptions{.Term = GetParam().Term});
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitForText("Press keys")) << pane.Capture();
  // The pasted text holds the start of a sequence that looks like ESC [ 201 ~, the mark that ends
  // a bracketed paste, but has an x for the last character. It has to stay part of the text and
  // not end the paste early.
  pane.Paste("ab\x1b[201xc");
  // Comes after the paste in the input, so once its code 122 is shown the paste has been read in
  // full.
  pane.SendKeys({"z"});
  ASSERT_TRUE(pane.WaitForText("K:122")) << pane.Capture();
  const std::string screen = pane.Capture();
  if (GetParam().Bracketed) {
    // The whole text stands on one line, with the ESC in printable form as \x1B. Neither a first
    // part cut off at the ESC nor single keys would match.
    EXPECT_NE(screen.find("P:ab\\x1B[201xc\n"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("K:97"), std::string::npos) << screen;
  } else {
    // Typed, as far as the program can tell.
    EXPECT_NE(screen.find("K:97\nK:98\n"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("P:"), std::string::npos) << screen;
  }
  pane.SendKeys({"Escape"});
  ASSERT_EQ(pane.WaitForExit(), 0);
  ExpectGivenBack(pane);
}

// Named by the description, by the family of TERM, and neither.
INSTANTIATE_TEST_SUITE_P(Terminals, PasteTest,
                         ::testing::Values(PasteCase{"tmux-256color", true}, PasteCase{"screen", true},
                                           PasteCase{"vt220", false}),
                         [](const auto& info) {
                           // Made a std::string so that == compares the text; two const char
                           // pointers would be compared by address.
                           const std::string term = info.param.Term;
                           return term == "screen" ? std::string("Screen") : term == "vt220" ? "Vt220" : "Tmux";
                         });

// The program has started but waits with its first screen until the terminal is large enough, then
// goes on without a restart.
TEST_F(TerminalTest, SmallTerminalShowsTheSizeNoticeUntilItIsLargeEnough) {
  TmuxSession pane("keys", PaneOptions{.Columns = 60, .Rows = 20});
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitForText("KALDREX needs a terminal of 80x24 or more; this one is")) << pane.Capture();
  CapturedScreen screen = pane.CaptureScreen();
  EXPECT_EQ(RowText(screen, 0), "KALDREX needs a terminal of 80x24 or more; this one is");
  // The first row is 54 characters long. " 60x20." would make it 61, one more than the pane has,
  // so the size goes to the second row.
  EXPECT_EQ(RowText(screen, 1), "60x20. Make it larger to go on, or press Ctrl-C to quit.");
  EXPECT_EQ(pane.Capture().find("Press keys"), std::string::npos);

  // Still too small, but the notice has to be laid out again with the new width and name the new
  // size.
  pane.Resize(30, 20);
  ASSERT_TRUE(pane.WaitForText("30x20. Make it larger to go")) << pane.Capture();
  pane.SendKeys({"x", "Escape"});  // typed at a screen that cannot be seen: not acted on

  pane.Resize(80, 25);
  ASSERT_TRUE(pane.WaitForText("Press keys")) << pane.Capture();
  EXPECT_EQ(pane.Capture().find("needs a terminal"), std::string::npos);
  // A marker as well as a test: with its 98 on the pane, the x and the ESC sent earlier would
  // already have shown as 120 and 27 if they had been kept. The ESC would also have ended the
  // probe.
  pane.SendKeys({"b"});
  ASSERT_TRUE(pane.WaitForText("K:98")) << pane.Capture();
  EXPECT_EQ(pane.Capture().find("K:120"), std::string::npos);
  EXPECT_EQ(pane.Capture().find("K:27"), std::string::npos);

  // 80x23 is refused as well: the layout needs 24 rows.
  pane.Resize(80, 23);
  ASSERT_TRUE(pane.WaitForText("this one is 80x23.")) << pane.Capture();
  pane.Resize(100, 30);
  // The b is not typed again. Its line is back because the program kept its screen while the
  // notice covered it.
  ASSERT_TRUE(pane.WaitForText("K:98")) << pane.Capture();
  pane.SendKeys({"Escape"});
  EXPECT_EQ(pane.WaitForExit(), 0);
}

TEST_F(TerminalTest, CtrlCEndsTheRunOnATerminalTooSmall) {
  TmuxSession pane("keys", PaneOptions{.Columns = 40, .Rows = 10});
  ASSERT_TRUE(pane.Started());
  // Waits for this word alone, because the wording and line breaks of the notice depend on the
  // pane's size.
  ASSERT_TRUE(pane.WaitForText("Ctrl-C")) << pane.Capture();
  pane.SendKeys({"C-c"});
  ASSERT_EQ(pane.WaitForExit(), 130) << pane.Capture();
  ASSERT_TRUE(pane.WaitForText("PROMPT>"));
  ExpectNormalModes(pane.ModesAfterExit());
}

// The rows expected after the report. On 25 rows the bar moves from 24 to 21, the report takes 22
// and 23 and the prompt 24; on 30 rows each of these is five lower.
struct ReportCase {
  int Rows;
  int ReportRow;
  int WindowRow;  // where the first window's top row is afterwards
};

std::ostream& operator<<(std::ostream& out, const ReportCase& c) { return out << c.Rows << " rows"; }

class ErrorReportTest : public TerminalTest, public ::testing::WithParamInterface<ReportCase> {};

// The probe raises the error by itself, so no key is sent. The screen has to move up three rows,
// for two lines of report and the prompt, instead of being overwritten.
TEST_P(ErrorReportTest, StandsOnItsOwnRowsBelowTheLastScreen) {
  const ReportCase& c = GetParam();
  TmuxSession pane("error", PaneOptions{.Rows = c.Rows});
  ASSERT_TRUE(pane.Started());
  ASSERT_EQ(pane.WaitForExit(), 100) << pane.Capture();
  ASSERT_TRUE(pane.WaitForText("PROMPT>"));
  const CapturedScreen after = pane.CaptureScreen();
  EXPECT_EQ(RowText(after, c.ReportRow - 1, 0, 10), "Bottom bar") << pane.Capture();
  EXPECT_EQ(RowText(after, c.ReportRow), "Runtime error 100 at 0002:0002.");
  EXPECT_EQ(RowText(after, c.ReportRow + 1), "Worksheet: BROKEN.WK1");
  EXPECT_EQ(RowText(after, c.ReportRow + 2), "PROMPT>");
  // The first window's top moved from row 2 to row -1 and is off the pane. Its text stands two
  // rows further down, on row 1, and is what can still be checked.
  EXPECT_EQ(RowText(after, c.WindowRow + 2, 4, 13), "║ Framed text");
  ExpectGivenBack(pane);
}

INSTANTIATE_TEST_SUITE_P(Heights, ErrorReportTest, ::testing::Values(ReportCase{25, 22, -1}, ReportCase{30, 27, -1}),
                         [](const auto& info) { return "Rows" + std::to_string(info.param.Rows); });

// The probe stops for a key between its steps, so the bells of one step can be counted before the
// next begins. A bell leaves nothing on the pane, hence the count in the recorded bytes.
TEST_F(TerminalTest, EveryBeepRingsTheBellOnce) {
  TmuxSession pane("beeps");
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitForText("Beeps ready.")) << pane.Capture();
  const std::filesystem::path output = pane.Directory() / "output";
  pane.PipeOutputTo(output);
  // The bells written up to the text that follows them.
  const auto bells_until = [&](const std::string& text) {
    std::string written;
    // Tries up to 100 times, 20 ms apart, as the recording reaches the file with some delay.
    for (int i = 0; i < 100 && (written = FileText(output)).find(text) == std::string::npos; ++i)
      std::this_thread::sleep_for(milliseconds(20));
    // An EXPECT and not an ASSERT, since an ASSERT returns without a value and this lambda has to
    // return its count.
    EXPECT_NE(written.find(text), std::string::npos) << text;
    // Counts from the start of the recording, so the expected numbers are running totals: 2 after
    // the first step, 6 with the four of the refusal, 7 with the bell character.
    return std::count(written.begin(), written.end(), '\a');
  };
  pane.SendKeys({"x"});
  EXPECT_EQ(bells_until("Two beeps done."), 2);
  pane.SendKeys({"x"});
  EXPECT_EQ(bells_until("Refusal done."), 2 + 4);
  pane.SendKeys({"x"});
  EXPECT_EQ(bells_until("Bell done."), 2 + 4 + 1);
  pane.SendKeys({"x"});
  ASSERT_EQ(pane.WaitForExit(), 0);
  // The total has to stay at 7 up to the shell's prompt: leaving the program rings no bell.
  EXPECT_EQ(bells_until("PROMPT>"), 2 + 4 + 1);
}

}  // namespace
}  // namespace kaldrex::testing
