#pragma once
// The fixed labels of the browse screen's two bars: the captions of the top
// bar (row 0) and the key help of the bottom bar (row 24 of the PC screen:
// the screen's last row, however many it has).

#include <array>
#include <cstdint>
#include <string_view>

#include "browser/browse_state.h"
#include "screen/screen.h"

namespace kaldrex {

struct StatusLabel {
  std::string_view LabelText;
  std::uint8_t LabelColumn;  // 0-79
  std::uint8_t LabelRow;     // 0-24
};

inline constexpr std::uint8_t kBottomBarLabelRow = 24;

inline constexpr std::array<StatusLabel, 8> kStatusLabels{{
    {"Dir:", 0, 0},
    {"Move:", 0, 24},
    {"\x18", 6, 24},  // up arrow
    {"\x19", 8, 24},  // down arrow
    {"Pg Dn", 10, 24},
    {"Pg Up", 16, 24},
    {"Updated:", 63, 0},
    {"  (P)rint  (U)pdate  ESC = Quit", 49, 24},  // ends in column 79
}};

// Bar attributes: one for everything on a monochrome display; on colour a
// green-on-blue blank fill under bright white on blue texts.
inline constexpr std::uint8_t kBarMonochrome = 0x78;
inline constexpr std::uint8_t kBarFillColour = 0x12;
inline constexpr std::uint8_t kBarTextColour = 0x1F;

// The attribute of the bars' texts on this display.
std::uint8_t BarTextAttribute(const Screen& screen);

// The screen row of a label's row: the bottom bar's is the last.
int ScreenRowOf(const Screen& screen, const StatusLabel& label);
inline int BottomBarRow(const Screen& screen) { return screen.Console.Rows() - 1; }

// Writes the eight labels with the texts' attribute, which it leaves in BarAttr.
void DrawStatusBar(Screen& screen, BrowseState& state);

// The bottom bar as Browse first draws it: the blank fill and its labels.
void DrawBottomBar(Screen& screen, BrowseState& state);

}  // namespace kaldrex
