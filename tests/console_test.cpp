/*
 * Drives a Console on a headless screen, reads back cells, cursor, tones and virtual time, and
 * then checks how runtime errors are reported. Two ways of counting meet here: Console calls count
 * columns and rows from 1, with the cursor relative to the text window, whereas h.Text, h.At and
 * h.Row count from 0 over the whole screen. Input is scripted, so keys and pastes are queued on
 * the backend before WaitKey is called.
 */
#include <gtest/gtest.h>

#include "platform/exit_status.h"
#include "platform/runtime_error.h"
#include "support/headless_screen.h"
#include "worksheet/worksheet_reader.h"

namespace kaldrex {
namespace {

using testing::HeadlessScreen;

TEST(Console, OutputWrapsAtTheWindowEdgeAndKeepsItsAttribute) {
  HeadlessScreen h;
  Console& console = h.Screen.Console;
  console.SetForeground(14);
  console.SetBackground(1 + 8);  // only the low three bits of the background count
  // Columns 11 to 15 make the window five wide. "ABCDEFG" therefore breaks after E, and "FG"
  // leaves the cursor at column 3 of row 2.
  console.SetTextWindow(11, 6, 15, 8);
  console.Write("ABCDEFG");
  EXPECT_EQ(h.Text(10, 5, 5), "ABCDE");
  EXPECT_EQ(h.Text(10, 6, 2), "FG");
  // The foreground sits in the low four bits and the background above it: 9 cut to three bits is
  // 1, so the attribute is 14 + 16 = 30.
  EXPECT_EQ(h.At(10, 5).Attribute, 14 + 16 * 1);
  EXPECT_EQ(console.CursorColumn(), 3);
  EXPECT_EQ(console.CursorRow(), 2);
  EXPECT_EQ(h.Text(15, 5, 1), " ");  // nothing outside the window
}

TEST(Console, LineEndsScrollInsideTheWindowOnly) {
  HeadlessScreen h;
  Console& console = h.Screen.Console;
  h.Screen.Video.PutString(0, 4, 7, std::string(80, '#'));  // the row above the window
  h.Screen.Video.PutString(0, 8, 7, std::string(80, '#'));  // the row below it
  console.SetTextWindow(3, 6, 10, 8);
  console.SetBackground(2);
  console.WriteLine("one");
  console.WriteLine("two");
  console.WriteLine("three");
  // The window has three rows. The line end after "three" on the bottom row scrolls "one" out,
  // which leaves that row blank for "four".
  console.Write("four");
  EXPECT_EQ(h.Text(2, 5, 8), "two     ");
  EXPECT_EQ(h.Text(2, 6, 8), "three   ");
  EXPECT_EQ(h.Text(2, 7, 8), "four    ");
  EXPECT_EQ(h.At(9, 7).Attribute, 7 + 16 * 2);  // the new row is blanked in the current colours
  EXPECT_EQ(h.Row(4), std::string(80, '#'));
  EXPECT_EQ(h.Row(8), std::string(80, '#'));
  EXPECT_EQ(h.Text(0, 5, 2), "  ");
}

TEST(Console, CarriageReturnLineFeedBackspaceAndBell) {
  HeadlessScreen h;
  Console& console = h.Screen.Console;
  console.Write("abc\rX");
  EXPECT_EQ(h.Text(0, 0, 3), "Xbc");
  console.Write("\nY");
  EXPECT_EQ(h.Text(1, 1, 1), "Y");  // a line feed alone keeps the column
  console.MoveCursor(1, 3);
  console.Write("\b\bZ");  // never past the left edge
  EXPECT_EQ(h.Text(0, 2, 1), "Z");
  // The backspace only moves the cursor: it goes back onto the 2, which the 3 then overwrites.
  console.Write("12\b3");
  EXPECT_EQ(h.Text(1, 2, 2), "13");
  console.Write("\a");
  ASSERT_EQ(h.Backend.Tones().size(), 1u);
  EXPECT_EQ(h.Backend.Tones()[0].FrequencyHz, -1);
  console.Write(std::string("\x01\x1b", 2));  // other control bytes are glyphs
  // Column 3 directly follows "13", so the bell has neither drawn a glyph nor moved the cursor.
  EXPECT_EQ(h.At(3, 2).Character, 0x01);
  EXPECT_EQ(h.At(4, 2).Character, 0x1b);
}

TEST(Console, WindowAndCursorCallsOutsideTheLimitsChangeNothing) {
  HeadlessScreen h;
  Console& console = h.Screen.Console;
  console.SetTextWindow(5, 5, 20, 10);
  console.MoveCursor(3, 4);
  // In turn: left beyond right, top beyond bottom, a column below 1, a column beyond 80 and a row
  // beyond 25.
  for (auto [x1, y1, x2, y2] :
       {std::array{21, 5, 20, 10}, {5, 11, 20, 10}, {0, 5, 20, 10}, {5, 5, 81, 10}, {5, 5, 20, 26}}) {
    console.SetTextWindow(x1, y1, x2, y2);
    EXPECT_EQ(console.Window(), (TextWindow{5, 5, 20, 10}));
  }
  EXPECT_EQ(console.CursorColumn(), 3);
  // The window is 16 columns by 6 rows, so column 17, row 7 and column 0 each lie just outside it,
  // and the whole move is ignored.
  console.MoveCursor(17, 1);
  console.MoveCursor(1, 7);
  console.MoveCursor(0, 1);
  EXPECT_EQ(console.CursorColumn(), 3);
  EXPECT_EQ(console.CursorRow(), 4);
  // A window that is accepted sends the cursor home, unlike the refused ones above.
  console.SetTextWindow(1, 1, 80, 25);
  EXPECT_EQ(console.CursorColumn(), 1);
}

TEST(Console, ClearTextWindowFillsWithBlanksInTheCurrentColours) {
  HeadlessScreen h;
  Console& console = h.Screen.Console;
  // One string of 2000 characters runs on from row to row and fills the screen, so any cell
  // cleared outside the window would show.
  h.Screen.Video.PutString(0, 0, 7, std::string(80 * 25, 'x'));
  console.SetTextWindow(2, 2, 4, 3);
  console.SetForeground(14);
  console.MoveCursor(2, 2);
  console.ClearTextWindow();
  EXPECT_EQ(h.Text(0, 1, 5), "x   x");
  EXPECT_EQ(h.Text(0, 2, 5), "x   x");
  EXPECT_EQ(h.Text(0, 3, 5), "xxxxx");
  EXPECT_EQ(h.At(1, 1).Attribute, 14);
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(console.CursorRow(), 1);
}

TEST(Console, ExtendedKeysArriveAsZeroThenScanCode) {
  HeadlessScreen h;
  h.Backend.PushKey('a');
  h.Backend.PushExtended(scan::kPageUp);
  h.Backend.PushKey(27);
  Console& console = h.Screen.Console;
  EXPECT_EQ(console.WaitKey(), 'a');
  EXPECT_EQ(console.WaitKey(), 0);
  EXPECT_EQ(console.WaitKey(), 73);
  EXPECT_EQ(console.WaitKey(), 27);
  // With the script used up, the wait throws instead of blocking, which also proves that no
  // further key was delivered.
  EXPECT_THROW(console.WaitKey(), KeyScriptExhausted);
}

TEST(Console, APasteIsNoKeyUnlessTheWaitAsksForIt) {
  HeadlessScreen h;
  h.Backend.PushPaste("pu");
  h.Backend.PushKey('a');
  h.Backend.PushPaste("find me");
  h.Backend.PushKey('b');
  Console& console = h.Screen.Console;
  EXPECT_EQ(console.WaitKey(), 'a');
  EXPECT_EQ(console.TakePastedText(), "");  // the paste passed over is forgotten
  // A delivered paste arrives like an extended key, as 0 and then scan::kPaste. Its text is
  // fetched separately, and taking it empties the store.
  EXPECT_EQ(console.WaitKey(PasteKeys::kDeliver), 0);
  EXPECT_EQ(console.WaitKey(PasteKeys::kDeliver), scan::kPaste);
  EXPECT_EQ(console.TakePastedText(), "find me");
  EXPECT_EQ(console.TakePastedText(), "");
  EXPECT_EQ(console.WaitKey(PasteKeys::kDeliver), 'b');
}

TEST(Console, CtrlCWritesCaretCAndEndsTheRun) {
  HeadlessScreen h;
  h.Backend.PushKey(kCtrlC);
  h.Screen.Console.MoveCursor(5, 3);
  try {
    h.Screen.Console.WaitKey();
    // Reached only if WaitKey returns; the expected way out is the ProgramExit caught below.
    FAIL() << "Ctrl-C did not end the run";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.Status, kExitStatusBreak);
  }
  EXPECT_EQ(h.Text(4, 2, 2), "^C");
  // The cursor was on row 3, so the caret text is followed by a line end.
  EXPECT_EQ(h.Screen.Console.CursorRow(), 4);
  EXPECT_EQ(h.Screen.Console.CursorColumn(), 1);
}

TEST(Console, PausesCostVirtualTimeAndShowTheScreen) {
  HeadlessScreen h;
  h.Screen.Console.Write("hello");
  h.Screen.Console.Pause(500);
  EXPECT_EQ(h.Backend.NowMs(), 500);
  // Nothing here presents the screen explicitly; the pause itself must do it.
  EXPECT_EQ(h.Backend.LastPresented().RowText(0).substr(0, 5), "hello");
}

// The code is decimal, padded to three digits; segment and offset are four upper-case hex digits
// each.
TEST(RuntimeErrorReport, FormatsCodeAndPlace) {
  EXPECT_EQ(FormatRuntimeErrorReport(2, kSiteWorksheetOpen), "Runtime error 002 at 0002:0001.");
  EXPECT_EQ(FormatRuntimeErrorReport(100, kSiteWorksheetRead), "Runtime error 100 at 0002:0002.");
  EXPECT_EQ(FormatRuntimeErrorReport(203, FailureSite{0xBEEF, 0x00A0}), "Runtime error 203 at BEEF:00A0.");
}

TEST(RuntimeErrorReport, RestoresTheDeviceAndWritesBelowTheScreen) {
  HeadlessScreen h;
  // The error code comes back as the exit status. The detail follows the report on its own line,
  // and the empty last two fields add none.
  const int status = ReportRuntimeError(RuntimeError{100, kSiteWorksheetRead, "Worksheet: X.WK1", {}, {}}, &h.Backend);
  EXPECT_EQ(status, 100);
  EXPECT_TRUE(h.Backend.Restored());
  EXPECT_EQ(h.Backend.LinesAfterScreen(),
            (std::vector<std::string>{"Runtime error 100 at 0002:0002.", "Worksheet: X.WK1"}));
}

}  // namespace
}  // namespace kaldrex
