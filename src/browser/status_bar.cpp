#include "browser/status_bar.h"

namespace kaldrex {

std::uint8_t BarTextAttribute(const Screen& screen) {
  return screen.video.IsMonochrome() ? kBarMonochrome : kBarTextColour;
}

void DrawStatusBar(Screen& screen, BrowseState& state) {
  state.BarAttr = BarTextAttribute(screen);
  for (const StatusLabel& label : kStatusLabels)
    screen.video.PutString(label.LabelColumn, label.LabelRow, state.BarAttr, label.LabelText);
}

}  // namespace kaldrex
