#include "screen/notice.h"

#include <algorithm>

#include "screen/popup_colours.h"

namespace kaldrex {

namespace {
constexpr std::string_view kGoOn = "Press any key to go on";
constexpr std::size_t kMaxTextWidth = 70;

// A notice stands centred on the PC screen's rows, where the windows are, on
// a taller screen too; a shorter one centres it on all of its rows.
int NoticeRows(const Screen& screen) { return std::min(screen.Console.Rows(), kScreenRows); }
}  // namespace

void ShowNotice(Screen& screen, std::string_view title, const std::vector<std::string>& lines) {
  std::size_t width = std::max(kGoOn.size(), title.size());
  for (const std::string& line : lines) width = std::max(width, line.size());
  width = std::min(width, kMaxTextWidth);
  const std::size_t shown_lines = std::min<std::size_t>(lines.size(), 15);

  // Inside: one blank column each side, the message, a blank row, the key line.
  const int inside_width = static_cast<int>(width) + 2;
  const int inside_height = static_cast<int>(shown_lines) + 4;
  const int left = (kScreenColumns - (inside_width + 2)) / 2 + 1;
  const int top = (NoticeRows(screen) - (inside_height + 2)) / 2 + 1;
  screen.Windows.OpenWindow(left, top, left + inside_width + 1, top + inside_height + 1, kPopupText, kPopupBackground,
                            kPopupFrame);
  screen.Windows.WindowTitle(title);
  screen.Console.ClearTextWindow();
  for (std::size_t i = 0; i < shown_lines; ++i) {
    screen.Console.MoveCursor(2, static_cast<int>(i) + 2);
    screen.Console.Write(std::string_view(lines[i]).substr(0, width));
  }
  screen.Console.MoveCursor(2, inside_height);
  screen.Console.Write(kGoOn);
  // An extended key arrives as 0 and then its scan code: take both, so the
  // scan code is not read later as a letter (80 would be a P).
  if (screen.Console.WaitKey() == 0) screen.Console.WaitKey();
  screen.Windows.CloseWindow();
}

}  // namespace kaldrex
