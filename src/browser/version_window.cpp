#include "browser/version_window.h"

namespace kaldrex {

void ShowVersion(Screen& screen) {
  screen.windows.OpenWindow(25, 7, 55, 12, 14, 0, 4);
  screen.windows.WindowTitle(" KALDREX ");
  screen.console.MoveCursor(5, 2);
  screen.console.Write("Version Number 1.2");
  screen.console.MoveCursor(3, 3);
  screen.console.Write("Kaldrex Team  Ely, Minn");
  screen.console.Pause(kVersionShowMs);
  screen.windows.CloseWindow();
}

}  // namespace kaldrex
