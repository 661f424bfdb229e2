#include "browser/version_window.h"

#include <string>

#include "platform/version.h"
#include "screen/popup_colours.h"

namespace kaldrex {

void ShowVersion(Screen& screen) {
  screen.windows.OpenWindow(25, 7, 55, 12, kPopupText, kPopupBackground, kPopupFrame);
  screen.windows.WindowTitle(" KALDREX ");
  screen.console.MoveCursor(5, 2);
  screen.console.Write("Version Number " + std::string(kVersionNumber));
  screen.console.MoveCursor(3, 3);
  screen.console.Write("Kaldrex Team  Ely, Minn");
  screen.console.Pause(kVersionShowMs);
  screen.windows.CloseWindow();
}

}  // namespace kaldrex
