/*
 * Shows a framed popup with the version number, holds it for a fixed pause and then closes it.
 */
#include "browser/version_window.h"

#include <string>

#include "platform/version.h"
#include "screen/popup_colours.h"

namespace kaldrex {

void ShowVersion(Screen& screen) {
  screen.Windows.OpenWindow(25, 7, 55, 12, kPopupText, kPopupBackground, kPopupFrame);
  screen.Windows.WindowTitle(" KALDREX ");
  screen.Console.MoveCursor(5, 2);
  screen.Console.Write("Version Number " + std::string(kVersionNumber));
  screen.Console.MoveCursor(3, 3);
  screen.Console.Write("Kaldrex Team  Ely, Minn");
  screen.Console.Pause(kVersionShowMs);
  // Closed only after the pause, or the text would vanish at once.
  screen.Windows.CloseWindow();
}

}  // namespace kaldrex
