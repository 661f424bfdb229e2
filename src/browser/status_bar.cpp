/*
 * Draws the fixed labels of the top and bottom bars from one table, with colours chosen by whether
 * the display is monochrome. The labels of the bottom bar carry a marker row that is turned into
 * the screen's real last bar row when drawn.
 */
#include "browser/status_bar.h"

#include <string>

namespace kaldrex {

std::uint8_t BarTextAttribute(const Screen& screen) {
  return screen.Video.IsMonochrome() ? kBarMonochrome : kBarTextColour;
}

int ScreenRowOf(const Screen& screen, const StatusLabel& label) {
  return label.LabelRow == kBottomBarLabelRow ? BottomBarRow(screen) : label.LabelRow;
}

void DrawStatusBar(Screen& screen, BrowseState& state) {
  state.BarAttr = BarTextAttribute(screen);
  for (const StatusLabel& label : kStatusLabels)
    screen.Video.PutString(label.LabelColumn, ScreenRowOf(screen, label), state.BarAttr, label.LabelText);
}

void DrawBottomBar(Screen& screen, BrowseState& state) {
  const int row = BottomBarRow(screen);
  // Blanked first, because the labels cover only parts of the row and a find field drawn there
  // before would show between them.
  screen.Video.PutString(0, row, screen.Video.IsMonochrome() ? kBarMonochrome : kBarFillColour,
                         std::string(kScreenColumns, ' '));
  state.BarAttr = BarTextAttribute(screen);
  for (const StatusLabel& label : kStatusLabels)
    if (label.LabelRow == kBottomBarLabelRow)
      screen.Video.PutString(label.LabelColumn, row, state.BarAttr, label.LabelText);
}

}  // namespace kaldrex
