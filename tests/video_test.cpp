/*
 * Writes strings straight into the screen's cells, saves and restores runs of cells, switches the
 * cursor's shape and sounds beeps, all on a headless screen whose cells, tones and clock can be
 * read back. Video takes columns and rows from 0 and shares its cells with the console, but not
 * the console's text window or cursor. No real time passes in the beep test, as its times come
 * from the backend's own clock.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/headless_screen.h"

namespace kaldrex {
namespace {

using testing::HeadlessScreen;

TEST(Video, PutStringRunsOnIntoTheNextRowAndIgnoresTheConsole) {
  HeadlessScreen h;
  h.Screen.Console.SetTextWindow(10, 10, 20, 12);
  h.Screen.Console.MoveCursor(2, 2);
  // Five cells are left from column 75, so "56789" goes on at column 0 of row 4, although both
  // rows lie outside the console's text window.
  h.Screen.Video.PutString(75, 3, 0x1F, "0123456789");
  EXPECT_EQ(h.Text(75, 3, 5), "01234");
  EXPECT_EQ(h.Text(0, 4, 5), "56789");
  EXPECT_EQ(h.At(0, 4).Attribute, 0x1F);
  EXPECT_EQ(h.Screen.Console.CursorColumn(), 2);
  EXPECT_EQ(h.Screen.Console.CursorRow(), 2);
}

TEST(Video, EmptyStringAndTheScreenEndWriteNothingBeyond) {
  HeadlessScreen h;
  const CellGrid before = h.Screen.Console.Cells();
  h.Screen.Video.PutString(10, 10, 0x4F, "");
  EXPECT_EQ(h.Screen.Console.Cells(), before);
  h.Screen.Video.PutString(78, 24, 7, "abcdef");  // stops at the last cell
  EXPECT_EQ(h.Text(78, 24, 2), "ab");
}

TEST(Video, SaveAndRestoreGiveBackCharactersAndAttributes) {
  HeadlessScreen h;
  Video& video = h.Screen.Video;
  video.PutString(5, 7, 0x1E, "saved text");
  video.PutString(15, 7, 0x70, "!");
  // A cell takes two bytes, character first and attribute second. The 11 cells at columns 5 to 15
  // need 22, and byte 21 is the attribute of the "!".
  std::vector<std::uint8_t> buffer(2 * 11);
  video.SaveCells(5, 7, 11, buffer);
  EXPECT_EQ(buffer[0], 's');
  EXPECT_EQ(buffer[1], 0x1E);
  EXPECT_EQ(buffer[21], 0x70);
  video.PutString(0, 7, 0x07, std::string(80, '-'));
  video.RestoreCells(5, 7, 11, buffer);
  // Columns 4 and 16 lie just outside the saved run and must keep their dashes.
  EXPECT_EQ(h.Text(4, 7, 13), "-saved text!-");
  EXPECT_EQ(h.At(15, 7).Attribute, 0x70);
  EXPECT_EQ(h.At(4, 7).Attribute, 0x07);
}

TEST(Video, CursorShapeFollowsTheDisplayType) {
  for (bool mono : {true, false}) {
    HeadlessScreen h(mono);
    h.Screen.Video.HideCursor();
    EXPECT_TRUE(h.Screen.Console.CursorShapeNow().Hidden());
    h.Screen.Video.RestoreCursor();
    EXPECT_EQ(h.Screen.Console.CursorShapeNow(), mono ? (CursorShape{11, 12}) : (CursorShape{6, 7}));
  }
}

TEST(Video, BeepIsHighThenLowSixtyMillisecondsEach) {
  HeadlessScreen h;
  h.Screen.Video.Beep(0);
  EXPECT_TRUE(h.Backend.Tones().empty());
  h.Screen.Video.Beep(4);
  // Four beeps of two 60 ms tones each: 4 * 2 * 60 = 480.
  EXPECT_EQ(h.Backend.NowMs(), 480);
  EXPECT_EQ(h.Backend.BeepCount(), 4);
  const std::vector<ToneEvent> first_beep(h.Backend.Tones().begin(), h.Backend.Tones().begin() + 4);
  EXPECT_EQ(first_beep, (std::vector<ToneEvent>{{0, 0}, {0, 880}, {60, 440}, {120, 0}}));
}

}  // namespace
}  // namespace kaldrex
