// The terminal backend on a real terminal: the probe runs in a tmux pane,
// and the tests read what a user would see there.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/cp437.h"
#include "tmux_session.h"

namespace kaldrex::testing {
namespace {

using std::chrono::milliseconds;

constexpr const char* kNormalModes = "echo icanon isig icrnl opost";

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }
};

// The words of `stty -a` that a raw, no-echo terminal lacks (or shows with a '-').
void ExpectNormalModes(const std::string& stty) {
  ASSERT_FALSE(stty.empty()) << "no modes recorded";
  std::istringstream words(stty);
  std::vector<std::string> seen{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
  std::istringstream wanted(kNormalModes);
  for (std::string mode; wanted >> mode;)
    EXPECT_NE(std::find(seen.begin(), seen.end(), mode), seen.end()) << mode << " is not back on:\n" << stty;
}

std::string Repeat(const std::string& glyph, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += glyph;
  return text;
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The probe's two windows: style 2 at columns 4-43, rows 2-9 (14 on 1), and
// style 4 at columns 47-74, rows 11-17 (15 on 4); and a bar on the last row.
void ExpectWindowGlyphs(const CapturedScreen& screen, int first_row = 2) {
  EXPECT_EQ(RowText(screen, first_row, 4, 40), "╔" + Repeat("═", 16) + " Probe " + Repeat("═", 15) + "╗");
  EXPECT_EQ(RowText(screen, first_row + 2, 4, 40), "║ Framed text" + std::string(26, ' ') + "║");
  EXPECT_EQ(RowText(screen, first_row + 7, 4, 40), "╚" + Repeat("═", 38) + "╝");
  EXPECT_EQ(RowText(screen, first_row + 9, 47, 28), Repeat("█", 10) + " Blocks " + Repeat("█", 10));
  EXPECT_EQ(RowText(screen, first_row + 10, 47, 28), "▌" + std::string(26, ' ') + "▐");
  EXPECT_EQ(RowText(screen, first_row + 15, 47, 28), Repeat("█", 28));
  EXPECT_EQ(RowText(screen, first_row + 22, 0, 10), "Bottom bar");
}

const CapturedCell& CellAt(const CapturedScreen& screen, int column, int row) {
  static const CapturedCell missing{"<none>"};
  if (row >= static_cast<int>(screen.size()) || column >= static_cast<int>(screen[static_cast<std::size_t>(row)].size()))
    return missing;
  return screen[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

struct ColourCase {
  const char* term;
  int yellow;  // PC 14
  int white;   // PC 15
  bool bold;   // brightness through bold
};

std::ostream& operator<<(std::ostream& out, const ColourCase& c) { return out << c.term; }

class FramedWindowTest : public TerminalTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(FramedWindowTest, ShowsFrameGlyphsAndColoursAndStaysAfterExit) {
  const ColourCase& c = GetParam();
  TmuxSession pane("window", PaneOptions{.term = c.term});
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.WaitForText("Framed text")) << pane.Capture();
  const CapturedScreen screen = pane.CaptureScreen();
  ExpectWindowGlyphs(screen);

  const CapturedCell& corner = CellAt(screen, 4, 2);
  EXPECT_EQ(corner.foreground, c.yellow);
  EXPECT_EQ(corner.background, 44);  // PC blue
  EXPECT_EQ(corner.bold, c.bold);
  const CapturedCell& text = CellAt(screen, 6, 4);
  EXPECT_EQ(text.glyph, "F");
  EXPECT_EQ(text.foreground, c.yellow);
  EXPECT_EQ(text.background, 44);
  const CapturedCell& block = CellAt(screen, 47, 11);
  EXPECT_EQ(block.foreground, c.white);
  EXPECT_EQ(block.background, 41);  // PC red
  EXPECT_EQ(block.bold, c.bold);
  const CapturedCell& outside = CellAt(screen, 0, 4);
  EXPECT_EQ(outside.foreground, 37);  // PC light grey on black
  EXPECT_EQ(outside.background, 40);
  EXPECT_FALSE(outside.bold);

  pane.SendKeys({"Enter"});
  ASSERT_EQ(pane.WaitForExit(), 0);
  ASSERT_TRUE(pane.WaitForText("PROMPT>"));
  const CapturedScreen after = pane.CaptureScreen();
  ExpectWindowGlyphs(after);
  // The prompt comes where the program's (hidden) cursor stood: after "Solid frame".
  EXPECT_EQ(RowText(after, 13, 49, 18), "Solid framePROMPT>");
  ExpectNormalModes(pane.ModesAfterExit());
}

INSTANTIATE_TEST_SUITE_P(Terminals, FramedWindowTest,
                         ::testing::Values(ColourCase{"tmux-256color", 93, 97, false}, ColourCase{"screen", 33, 37, true}),
                         [](const auto& info) { return std::string(info.param.bold ? "EightColours" : "SixteenColours"); });

struct MonochromeCase {
  const char* name;
  const char* term;
  bool no_color;
};

std::ostream& operator<<(std::ostream& out, const MonochromeCase& c) { return out << c.name; }

class MonochromeTest : public TerminalTest, public ::testing::WithParamInterface<MonochromeCase> {};

TEST_P(MonochromeTest, ShowsAttributesWithoutColours) {
  TmuxSession pane("window", PaneOptions{.term = GetParam().term, .no_color = GetParam().no_color});
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.WaitForText("Framed text")) << pane.Capture();
  const CapturedScreen screen = pane.CaptureScreen();
  ExpectWindowGlyphs(screen);
  for (const auto& row : screen)
    for (const CapturedCell& cell : row) {
      ASSERT_EQ(cell.foreground, -1) << "colour on a monochrome screen";
      ASSERT_EQ(cell.background, -1) << "colour on a monochrome screen";
    }
  for (const auto& [column, row] : {std::pair{4, 2}, std::pair{6, 4}, std::pair{47, 11}}) {
    EXPECT_TRUE(CellAt(screen, column, row).reverse) << column << "," << row;
    EXPECT_TRUE(CellAt(screen, column, row).bold) << column << "," << row;
  }
  EXPECT_FALSE(CellAt(screen, 0, 4).reverse);
  EXPECT_FALSE(CellAt(screen, 0, 4).bold);
  pane.SendKeys({"Enter"});
  EXPECT_EQ(pane.WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, MonochromeTest,
                         ::testing::Values(MonochromeCase{"NoColorSet", "tmux-256color", true},
                                           MonochromeCase{"TerminalWithoutColours", "vt220", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalTest, OutsideAUtf8LocaleShowsAsciiStandIns) {
  TmuxSession pane("window", PaneOptions{.locale = "C"});
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.WaitForText("Framed text")) << pane.Capture();
  const std::string text = pane.Capture();
  EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) << text;
  const CapturedScreen screen = ParseCapture(text);
  EXPECT_EQ(RowText(screen, 2, 4, 40), "+" + std::string(16, '=') + " Probe " + std::string(15, '=') + "+");
  EXPECT_EQ(RowText(screen, 4, 4, 40), "| Framed text" + std::string(26, ' ') + "|");
  EXPECT_EQ(RowText(screen, 11, 47, 28), std::string(10, '#') + " Blocks " + std::string(10, '#'));
  EXPECT_EQ(RowText(screen, 12, 47, 28), "#" + std::string(26, ' ') + "#");
  pane.SendKeys({"Enter"});
  EXPECT_EQ(pane.WaitForExit(), 0);
}

TEST_F(TerminalTest, EveryCodeShowsItsGlyphAndNoControlByteReachesTheTerminal) {
  TmuxSession pane("glyphs");
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.WaitForText("Glyphs ready.")) << pane.Capture();
  const std::filesystem::path output = pane.directory() / "output";
  pane.PipeOutputTo(output);
  pane.SendKeys({"Enter"});
  ASSERT_TRUE(pane.WaitForText("Glyphs:")) << pane.Capture();
  const CapturedScreen screen = pane.CaptureScreen();
  for (int row = 0; row < 16; ++row) {
    std::string codes;
    for (int column = 0; column < 16; ++column) codes.push_back(static_cast<char>(row * 16 + column));
    EXPECT_EQ(RowText(screen, row + 2, 2, 16), Cp437ToUtf8(codes)) << "codes " << row * 16 << "-" << row * 16 + 15;
  }
  pane.SendKeys({"Enter"});
  ASSERT_EQ(pane.WaitForExit(), 0);

  // What curses itself sends: escape sequences, cursor motion, the shift codes of sgr0.
  const std::string allowed = "\x1b\r\n\b\t\x0e\x0f";
  for (char c : FileText(output)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      EXPECT_NE(allowed.find(c), std::string::npos) << "control byte " << int{byte};
    }
  }
}

TEST(TerminalOpen, FailsWithAMessageAndWritesNothingWithoutATerminal) {
  const std::filesystem::path directory = std::filesystem::temp_directory_path() / ("kaldrex-open-" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory);
  const std::string command = std::string("'") + KALDREX_TERMINAL_PROBE + "' window </dev/null >'" +
                              (directory / "out").string() + "' 2>'" + (directory / "err").string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(FileText(directory / "err"), "KALDREX needs a terminal: its standard input and output must be one.\n");
  EXPECT_EQ(FileText(directory / "out"), "");
  std::filesystem::remove_all(directory);
}

TEST_F(TerminalTest, AnUnknownTerminalTypeFailsWithAMessage) {
  TmuxSession pane("window", PaneOptions{.term = "no-such-terminal"});
  ASSERT_TRUE(pane.started());
  ASSERT_EQ(pane.WaitForExit(), 2) << pane.Capture();
  ASSERT_TRUE(pane.WaitForText("PROMPT>"));
  EXPECT_EQ(RowText(pane.CaptureScreen(), 0), "KALDREX cannot use this terminal (TERM=no-such-terminal).");
  ExpectNormalModes(pane.ModesAfterExit());
}

TEST_F(TerminalTest, KeysArriveAsPcCodesAndEscapeWithoutDelay) {
  TmuxSession pane("keys");
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.WaitForText("Press keys")) << pane.Capture();
  pane.SendKeys({"Up", "Down", "Left", "Right", "PPage", "NPage", "Home", "End", "IC", "DC", "F1", "F9", "F10", "a",
                 "Enter", "BSpace"});
  pane.SendLiteral("é");
  const std::vector<std::string> expected = {"K:0,72", "K:0,80", "K:0,75", "K:0,77", "K:0,73", "K:0,81",
                                             "K:0,71", "K:0,79", "K:0,82", "K:0,83", "K:0,59", "K:0,67",
                                             "K:0,68", "K:97",   "K:13",   "K:8",    "K:130"};
  ASSERT_TRUE(pane.WaitForText(expected.back())) << pane.Capture();
  const CapturedScreen screen = pane.CaptureScreen();
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(RowText(screen, static_cast<int>(i) + 1), expected[i]);

  const auto sent = std::chrono::steady_clock::now();
  pane.SendKeys({"Escape"});
  ASSERT_TRUE(pane.WaitForText("Probe finished.")) << pane.Capture();
  // A lone ESC must not wait out a long escape-sequence timeout (a second by default).
  EXPECT_LT(std::chrono::steady_clock::now() - sent, milliseconds(600));

  ASSERT_EQ(pane.WaitForExit(), 0);
  ASSERT_TRUE(pane.WaitForText("PROMPT>"));
  const CapturedScreen after = pane.CaptureScreen();
  EXPECT_EQ(RowText(after, 0), "Probe finished.");
  EXPECT_EQ(RowText(after, 1), "PROMPT>");  // the cursor was left at the start of row 2
  ExpectNormalModes(pane.ModesAfterExit());
}

TEST_F(TerminalTest, CtrlCEndsTheRunWithStatus130) {
  TmuxSession pane("keys");
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.WaitForText("Press keys")) << pane.Capture();
  pane.SendKeys({"C-c"});
  ASSERT_EQ(pane.WaitForExit(), 130);
  ASSERT_TRUE(pane.WaitForText("PROMPT>"));
  const CapturedScreen after = pane.CaptureScreen();
  EXPECT_EQ(RowText(after, 1), "^C");
  EXPECT_EQ(RowText(after, 2), "PROMPT>");
  ExpectNormalModes(pane.ModesAfterExit());
}

class SignalTest : public TerminalTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalTest, RestoresTheTerminalAndEndsWith128PlusTheSignal) {
  TmuxSession pane("window");
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.WaitForText("Framed text")) << pane.Capture();
  const std::optional<int> pid = pane.ProbePid();
  ASSERT_TRUE(pid);
  ASSERT_EQ(::kill(*pid, GetParam()), 0);
  ASSERT_EQ(pane.WaitForExit(), 128 + GetParam());
  ASSERT_TRUE(pane.WaitForText("PROMPT>"));
  // The prompt goes on a fresh line below the screen, which moves up one row.
  const CapturedScreen after = pane.CaptureScreen();
  ExpectWindowGlyphs(after, 1);
  EXPECT_EQ(RowText(after, 24), "PROMPT>");
  ExpectNormalModes(pane.ModesAfterExit());
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT),
                         [](const auto& info) {
                           switch (info.param) {
                             case SIGTERM: return std::string("Term");
                             case SIGHUP: return std::string("Hangup");
                             case SIGINT: return std::string("Interrupt");
                             default: return std::string("Quit");
                           }
                         });

TEST_F(TerminalTest, SmallTerminalShowsTheSizeNoticeUntilItIsLargeEnough) {
  TmuxSession pane("keys", PaneOptions{.columns = 60, .rows = 20});
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.WaitForText("KALDREX needs an 80x25 terminal; this one is 60x20.")) << pane.Capture();
  EXPECT_EQ(pane.Capture().find("Press keys"), std::string::npos);

  pane.Resize(70, 20);
  ASSERT_TRUE(pane.WaitForText("this one is 70x20.")) << pane.Capture();
  pane.SendKeys({"x"});  // typed at a screen that cannot be seen: not acted on

  pane.Resize(80, 25);
  ASSERT_TRUE(pane.WaitForText("Press keys")) << pane.Capture();
  EXPECT_EQ(pane.Capture().find("needs an 80x25"), std::string::npos);
  pane.SendKeys({"b"});
  ASSERT_TRUE(pane.WaitForText("K:98")) << pane.Capture();
  EXPECT_EQ(pane.Capture().find("K:120"), std::string::npos);

  pane.Resize(80, 24);
  ASSERT_TRUE(pane.WaitForText("this one is 80x24.")) << pane.Capture();
  pane.Resize(100, 30);
  ASSERT_TRUE(pane.WaitForText("K:98")) << pane.Capture();
  pane.SendKeys({"Escape"});
  EXPECT_EQ(pane.WaitForExit(), 0);
}

struct ReportCase {
  int rows;
  int report_row;
  int window_row;  // where the first window's top row is afterwards
};

std::ostream& operator<<(std::ostream& out, const ReportCase& c) { return out << c.rows << " rows"; }

class ErrorReportTest : public TerminalTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ErrorReportTest, StandsOnItsOwnRowsBelowTheLastScreen) {
  const ReportCase& c = GetParam();
  TmuxSession pane("error", PaneOptions{.rows = c.rows});
  ASSERT_TRUE(pane.started());
  ASSERT_EQ(pane.WaitForExit(), 100) << pane.Capture();
  ASSERT_TRUE(pane.WaitForText("PROMPT>"));
  const CapturedScreen after = pane.CaptureScreen();
  EXPECT_EQ(RowText(after, c.report_row - 1, 0, 10), "Bottom bar") << pane.Capture();
  EXPECT_EQ(RowText(after, c.report_row), "Runtime error 100 at 0002:0002.");
  EXPECT_EQ(RowText(after, c.report_row + 1), "Worksheet: BROKEN.WK1");
  EXPECT_EQ(RowText(after, c.report_row + 2), "PROMPT>");
  EXPECT_EQ(RowText(after, c.window_row + 2, 4, 13), "║ Framed text");
  ExpectNormalModes(pane.ModesAfterExit());
}

INSTANTIATE_TEST_SUITE_P(Heights, ErrorReportTest,
                         ::testing::Values(ReportCase{25, 22, -1}, ReportCase{30, 25, 2}),
                         [](const auto& info) { return "Rows" + std::to_string(info.param.rows); });

TEST_F(TerminalTest, ABeepRingsTheBellOnceUntilTheNextKey) {
  TmuxSession pane("beeps");
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.WaitForText("Beeps ready.")) << pane.Capture();
  const std::filesystem::path output = pane.directory() / "output";
  pane.PipeOutputTo(output);
  pane.SendKeys({"x"});
  ASSERT_TRUE(pane.WaitForText("Three beeps done.")) << pane.Capture();
  pane.SendKeys({"x"});
  ASSERT_TRUE(pane.WaitForText("One beep done.")) << pane.Capture();
  pane.SendKeys({"x"});
  ASSERT_EQ(pane.WaitForExit(), 0);
  ASSERT_TRUE(pane.WaitForText("PROMPT>"));
  std::string written;
  for (int i = 0; i < 100 && (written = FileText(output)).find("PROMPT>") == std::string::npos; ++i)
    std::this_thread::sleep_for(milliseconds(20));
  ASSERT_NE(written.find("PROMPT>"), std::string::npos);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\a'), 2);
}

}  // namespace
}  // namespace kaldrex::testing
