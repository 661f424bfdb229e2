#include <gtest/gtest.h>

#include <vector>

#include "support/headless_screen.h"

namespace kaldrex {
namespace {

using testing::HeadlessScreen;

TEST(Video, PutStringRunsOnIntoTheNextRowAndIgnoresTheConsole) {
  HeadlessScreen h;
  h.screen.console.SetTextWindow(10, 10, 20, 12);
  h.screen.console.MoveCursor(2, 2);
  h.screen.video.PutString(75, 3, 0x1F, "0123456789");
  EXPECT_EQ(h.Text(75, 3, 5), "01234");
  EXPECT_EQ(h.Text(0, 4, 5), "56789");
  EXPECT_EQ(h.At(0, 4).attribute, 0x1F);
  EXPECT_EQ(h.screen.console.CursorColumn(), 2);
  EXPECT_EQ(h.screen.console.CursorRow(), 2);
}

TEST(Video, EmptyStringAndTheScreenEndWriteNothingBeyond) {
  HeadlessScreen h;
  const CellGrid before = h.screen.console.Cells();
  h.screen.video.PutString(10, 10, 0x4F, "");
  EXPECT_EQ(h.screen.console.Cells(), before);
  h.screen.video.PutString(78, 24, 7, "abcdef");  // stops at the last cell
  EXPECT_EQ(h.Text(78, 24, 2), "ab");
}

TEST(Video, SaveAndRestoreGiveBackCharactersAndAttributes) {
  HeadlessScreen h;
  Video& video = h.screen.video;
  video.PutString(5, 7, 0x1E, "saved text");
  video.PutString(15, 7, 0x70, "!");
  std::vector<std::uint8_t> buffer(2 * 11);
  video.SaveCells(5, 7, 11, buffer);
  EXPECT_EQ(buffer[0], 's');
  EXPECT_EQ(buffer[1], 0x1E);
  EXPECT_EQ(buffer[21], 0x70);
  video.PutString(0, 7, 0x07, std::string(80, '-'));
  video.RestoreCells(5, 7, 11, buffer);
  EXPECT_EQ(h.Text(4, 7, 13), "-saved text!-");
  EXPECT_EQ(h.At(15, 7).attribute, 0x70);
  EXPECT_EQ(h.At(4, 7).attribute, 0x07);
}

TEST(Video, CursorShapeFollowsTheDisplayType) {
  for (bool mono : {true, false}) {
    HeadlessScreen h(mono);
    h.screen.video.HideCursor();
    EXPECT_TRUE(h.screen.console.GetCursorShape().hidden());
    h.screen.video.RestoreCursor();
    EXPECT_EQ(h.screen.console.GetCursorShape(), mono ? (CursorShape{11, 12}) : (CursorShape{6, 7}));
  }
}

TEST(Video, BeepIsHighThenLowSixtyMillisecondsEach) {
  HeadlessScreen h;
  h.screen.video.Beep(0);
  EXPECT_TRUE(h.backend.Tones().empty());
  h.screen.video.Beep(4);
  EXPECT_EQ(h.backend.NowMs(), 480);
  EXPECT_EQ(h.backend.BeepCount(), 4);
  const std::vector<ToneEvent> first_beep(h.backend.Tones().begin(), h.backend.Tones().begin() + 4);
  EXPECT_EQ(first_beep, (std::vector<ToneEvent>{{0, 0}, {0, 880}, {60, 440}, {120, 0}}));
}

}  // namespace
}  // namespace kaldrex
