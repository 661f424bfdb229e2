#include <gtest/gtest.h>

#include "terminal/cell_look.h"

namespace kaldrex {
namespace {

TEST(CellLook, PcColoursTakeTheTerminalsOrder) {
  // PC: black blue green cyan red magenta brown grey; terminal: black red green yellow blue magenta cyan white.
  const int terminal_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int pc = 0; pc < 8; ++pc) EXPECT_EQ(PcToTerminalColour(pc), terminal_of_pc[pc]) << pc;
}

TEST(CellLook, BrightForegroundsAndTheBackground) {
  struct Case {
    std::uint8_t Attribute;
    bool SixteenColours;
    CellLook Look;
  };
  const Case cases[] = {
      {14 + 16 * 1, true, {11, 4, false, false}},  // yellow on blue
      {14 + 16 * 1, false, {3, 4, true, false}},   // brown made bright by bold
      {8 + 16 * 7, true, {8, 7, false, false}},    // dark grey on light grey
      {8 + 16 * 7, false, {0, 7, true, false}},       {4 + 16 * 6, false, {1, 3, false, false}},  // red on brown
      {7 + 16 * 0 + 128, true, {7, 0, false, false}},  // the blink bit is ignored
  };
  for (const Case& c : cases) EXPECT_EQ(ColourCellLook(c.Attribute, c.SixteenColours), c.Look) << int{c.Attribute};
}

TEST(CellLook, MonochromeUsesReverseForABackgroundAndBoldForBrightness) {
  EXPECT_EQ(MonochromeCellLook(7), (CellLook{-1, -1, false, false}));
  EXPECT_EQ(MonochromeCellLook(15), (CellLook{-1, -1, true, false}));
  EXPECT_EQ(MonochromeCellLook(0x70), (CellLook{-1, -1, false, true}));
  EXPECT_EQ(MonochromeCellLook(8 + 16 * 7), (CellLook{-1, -1, true, true}));
  EXPECT_EQ(MonochromeCellLook(14 + 16 * 1), (CellLook{-1, -1, true, true}));
}

}  // namespace
}  // namespace kaldrex
