#include "terminal/cell_look.h"

namespace kaldrex {

int PcToTerminalColour(int pc_colour) {
  // The two orders differ only in where red and blue sit: swap bits 0 and 2.
  return (pc_colour & 2) | ((pc_colour & 1) << 2) | ((pc_colour & 4) >> 2);
}

CellLook ColourCellLook(std::uint8_t attribute, bool sixteen_colours) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  CellLook look;
  look.Foreground = PcToTerminalColour(foreground & 7);
  look.Background = PcToTerminalColour(background);
  if (foreground >= 8) {
    if (sixteen_colours) {
      look.Foreground += 8;
    } else {
      look.Bold = true;
    }
  }
  return look;
}

CellLook MonochromeCellLook(std::uint8_t attribute) {
  CellLook look;
  look.Bold = (attribute & 0x08) != 0;
  look.Reverse = (attribute & 0x70) != 0;
  return look;
}

}  // namespace kaldrex
