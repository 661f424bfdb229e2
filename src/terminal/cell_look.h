#pragma once
// How a PC cell attribute (foreground + 16 * background) shows on a terminal:
// in the terminal's colours, or with text attributes alone on a terminal
// without colours.

#include <cstdint>

namespace kaldrex {

struct CellLook {
  int Foreground = -1;  // terminal colour number; -1 when no colour is used
  int Background = -1;
  bool Bold = false;
  bool Reverse = false;
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

// A PC colour 0-7 (blue 1, red 4) in the terminal's order (red 1, blue 4).
int PcToTerminalColour(int pc_colour);

// Bright foregrounds are the terminal's colours 8-15 when it has sixteen
// colours, and bold forms of 0-7 otherwise.
CellLook ColourCellLook(std::uint8_t attribute, bool sixteen_colours);

// Reverse for any background but black, bold for a bright foreground.
CellLook MonochromeCellLook(std::uint8_t attribute);

}  // namespace kaldrex
