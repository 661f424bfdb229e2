#include "browser/status_bar.h"

namespace kaldrex {

std::uint8_t BarTextAttribute(const Screen& screen) {
  return screen.Video.IsMonochrome() ? kBarMonochrome : kBarTextColour;
}

void DrawStatusBar(Screen& screen, BrowseState& state) {
  state.BarAttr = BarTextAttribute(screen);
  for (const StatusLabel& label : kStatusLabels)
    screen.Video.PutString(label.LabelColumn, label.LabelRow, state.BarAttr, label.LabelText);
}

}  // namespace kaldrex
