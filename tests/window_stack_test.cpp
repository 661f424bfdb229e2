/*
 * Opens, titles and closes stacked text windows on a headless screen and compares the cells, text
 * window, cursor and colours that result. Each open saves what it covers and each close gives the
 * latest area back, so windows must be closed in reverse order of opening. InitWindows comes
 * before the first open, because it also fills in two of the frame styles. Corners and cursor
 * positions count from 1, whereas the cells read through Text and At count from 0. An open or
 * close that can't be done leaves the stack alone, prints a message at the cursor and beeps four
 * times.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/headless_screen.h"

namespace kaldrex {
namespace {

using testing::HeadlessScreen;

class WindowStackTest : public ::testing::Test {
 protected:
  WindowStackTest() { h.Screen.Windows.InitWindows(14, 0); }
  Console& console() { return h.Screen.Console; }
  WindowStack& windows() { return h.Screen.Windows; }
  HeadlessScreen h;
};

TEST_F(WindowStackTest, CornersInReverseOrderOpenTheSameWindow) {
  HeadlessScreen other;
  other.Screen.Windows.InitWindows(14, 0);
  windows().OpenWindow(20, 7, 60, 17, 14, 0, 2);
  other.Screen.Windows.OpenWindow(60, 17, 20, 7, 14, 0, 2);
  EXPECT_EQ(h.Screen.Console.Cells(), other.Screen.Console.Cells());
  EXPECT_EQ(console().Window(), other.Screen.Console.Window());
}

TEST_F(WindowStackTest, FramedWindowDrawsItsStyleAndTextWindowIsTheInside) {
  windows().OpenWindow(20, 7, 30, 10, 14, 1, 2);
  // The corner (20, 7) is the cell at column 19, row 6. The frame lies on the window's own edge
  // cells, so the text window is one cell smaller on each side.
  EXPECT_EQ(h.Text(19, 6, 11), "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(h.Text(19, 7, 11), "\xBA         \xBA");
  EXPECT_EQ(h.Text(19, 9, 11), "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC");
  // The attribute is the foreground plus 16 times the background: 14 + 1 * 16.
  EXPECT_EQ(h.At(19, 6).Attribute, 14 + 16);
  EXPECT_EQ(console().Window(), (TextWindow{21, 8, 29, 9}));
  console().Write("x");
  EXPECT_EQ(h.Text(20, 7, 1), "x");  // the first cell inside the frame
  EXPECT_EQ(h.At(20, 7).Attribute, 14 + 16);
}

TEST_F(WindowStackTest, FramelessWindowIsBlankAndItsTextWindowIsTheWholeArea) {
  // The row is filled first, so that finding blanks afterwards proves the open cleared it.
  h.Screen.Video.PutString(0, 1, 7, std::string(80, '#'));
  windows().OpenWindow(1, 2, 80, 24, 14, 0, 0);
  EXPECT_EQ(h.Row(1), std::string(80, ' '));
  EXPECT_EQ(console().Window(), (TextWindow{1, 2, 80, 24}));
  EXPECT_EQ(console().CursorColumn(), 1);
  EXPECT_EQ(console().CursorRow(), 1);
}

TEST_F(WindowStackTest, StylesFiveAndSixAreFilledInAtInit) {
  for (int style : {5, 6}) {
    HeadlessScreen other;
    other.Screen.Windows.InitWindows(14, 0);
    // A window of 5 by 4 is small enough to compare whole: two full rows of the frame character
    // and two rows with only their sides drawn.
    other.Screen.Windows.OpenWindow(1, 1, 5, 4, 14, 0, style);
    const char expected = style == 5 ? '\x08' : '\x0A';
    for (int row = 0; row < 4; ++row) {
      const std::string line = other.Text(0, row, 5);
      const std::string sides =
          row == 0 || row == 3 ? std::string(5, expected) : std::string(1, expected) + "   " + expected;
      EXPECT_EQ(line, sides) << "style " << style << " row " << row;
    }
  }
  HeadlessScreen uninitialised;
  // Style numbers start at 1 for the first frame, as 0 means none, so index 4 holds style 5.
  EXPECT_EQ(uninitialised.Screen.Windows.FrameStyles()[4], (FrameStyle{' ', ' ', ' ', ' ', ' ', ' ', ' '}));
}

TEST_F(WindowStackTest, CloseGivesBackScreenTextWindowCursorAndColours) {
  h.Screen.Video.PutString(0, 0, 0x1F, std::string(80 * 25, '.'));
  windows().OpenWindow(1, 2, 80, 24, 14, 0, 0);
  console().MoveCursor(7, 5);
  // Taken after the cursor was moved, since a close must give back the state at the moment of the
  // open, not the state the outer window started with.
  const CellGrid before = console().Cells();
  const TextWindow window_before = console().Window();
  windows().OpenWindow(25, 7, 55, 12, 12, 3, 4);
  console().Write("inside");
  windows().OpenWindow(30, 9, 40, 11, 10, 5, 1);
  windows().CloseWindow();
  windows().CloseWindow();
  EXPECT_EQ(console().Cells(), before);
  EXPECT_EQ(console().Window(), window_before);
  EXPECT_EQ(console().CursorColumn(), 7);
  EXPECT_EQ(console().CursorRow(), 5);
  EXPECT_EQ(console().TextAttribute(), 14);
  EXPECT_EQ(windows().Depth(), 1);
  // Only the first window is still open, and it covers rows 2 to 24: 80 columns * 23 rows * 2
  // bytes.
  EXPECT_EQ(windows().SavedAreaBytesInUse(), 80u * 23 * 2);
}

TEST_F(WindowStackTest, TitleIsCentredWithTheExtraCellToTheLeft) {
  struct Case {
    int x1, x2;
    std::string Title;
    int Column;
  };
  // The prompt and notice windows of the program, and two plain examples.
  for (const Case& c : {Case{20, 60, " KALDREX ", 35}, Case{25, 56, "123456789", 36}, Case{20, 60, " VORDA ", 36},
                        Case{15, 65, " KALDREX ", 35}, Case{11, 69, " KALDREX ", 35}, Case{25, 55, " KALDREX ", 35},
                        Case{25, 55, " VORDA ", 36}}) {
    HeadlessScreen other;
    other.Screen.Windows.InitWindows(14, 0);
    other.Screen.Windows.OpenWindow(c.x1, 7, c.x2, 12, 14, 0, 4);
    other.Screen.Windows.WindowTitle(c.Title);
    EXPECT_EQ(other.Text(c.Column, 6, static_cast<int>(c.Title.size())), c.Title) << c.x1 << "-" << c.x2;
    // Style 4 draws its frame with 0xDB, so these two cells show that the title replaces just its
    // own length of the top edge.
    EXPECT_EQ(other.At(c.Column - 1, 6).Character, 0xDB);
    EXPECT_EQ(other.At(c.Column + static_cast<int>(c.Title.size()), 6).Character, 0xDB);
  }
  // 25-56 with 9 characters: 11 frame cells to the left, 10 to the right.
  windows().OpenWindow(25, 7, 56, 12, 14, 0, 4);
  windows().WindowTitle("123456789");
  EXPECT_EQ(h.Text(24, 6, 32), std::string(12, '\xDB') + "123456789" + std::string(11, '\xDB'));
}

TEST_F(WindowStackTest, ThirtyFirstWindowIsRefusedWithAMessageAndFourBeeps) {
  // Each window starts one column further right, which puts the thirtieth at column 30 and its
  // first inside cell at column 31, that is 30 counted from 0.
  for (int i = 0; i < WindowStack::kMaxWindows; ++i) windows().OpenWindow(1 + i, 1, 50 + i, 20, 14, 0, 1);
  ASSERT_EQ(windows().Depth(), 30);
  const CellGrid before = console().Cells();
  const TextWindow window_before = console().Window();
  windows().OpenWindow(1, 1, 80, 25, 14, 0, 0);
  EXPECT_EQ(windows().Depth(), 30);
  EXPECT_EQ(console().Window(), window_before);
  EXPECT_EQ(h.Text(30, 1, 17), "Too many Windows!");  // at the cursor inside the top window
  EXPECT_EQ(console().CursorRow(), 2);
  EXPECT_EQ(h.Backend.BeepCount(), 4);
  // Only the 17 characters of the message may differ; their attributes and all other cells stay as
  // they were.
  CellGrid expected = before;
  for (int i = 0; i < 17; ++i) expected.at(30 + i, 1).Character = static_cast<std::uint8_t>("Too many Windows!"[i]);
  EXPECT_EQ(console().Cells(), expected);
}

TEST_F(WindowStackTest, ClosingWithNoWindowOpenIsRefused) {
  console().MoveCursor(1, 3);
  windows().CloseWindow();
  EXPECT_EQ(windows().Depth(), 0);
  EXPECT_EQ(h.Text(0, 2, 20), "No Window To Remove!");
  EXPECT_EQ(h.Backend.BeepCount(), 4);
}

TEST(WindowStackBudget, AnOpenThatDoesNotFitTheSavedAreaStoreIsRefused) {
  // A 10x10 window saves 200 bytes and needs 200 / 16 + 1 = 13 units of 16 bytes.
  for (auto [budget, opens] : {std::pair{std::size_t{13 * 16}, true}, {std::size_t{13 * 16 - 1}, false}}) {
    HeadlessScreen h(false, budget);
    h.Screen.Windows.InitWindows(14, 0);
    h.Screen.Windows.OpenWindow(11, 11, 20, 20, 14, 0, 1);
    EXPECT_EQ(h.Screen.Windows.Depth(), opens ? 1 : 0) << budget;
    EXPECT_EQ(h.Text(0, 0, 22) == "Not enough Heap space!", !opens) << budget;
    EXPECT_EQ(h.Backend.BeepCount(), opens ? 0 : 4);
  }
}

// A full screen saves 80 * 25 * 2 = 4000 bytes, which by the rule above is 251 units or 4016
// bytes. Thirty of them need 120,480 bytes, so a smaller default store would refuse a window
// before the stack is full.
TEST(WindowStackBudget, TheDefaultStoreHoldsThirtyFullScreenWindows) {
  HeadlessScreen h;
  h.Screen.Windows.InitWindows(14, 0);
  for (int i = 0; i < WindowStack::kMaxWindows; ++i) h.Screen.Windows.OpenWindow(1, 1, 80, 25, 14, 0, 0);
  EXPECT_EQ(h.Screen.Windows.Depth(), 30);
  EXPECT_EQ(h.Backend.BeepCount(), 0);
}

}  // namespace
}  // namespace kaldrex
