/*
 * Draws the bottom bar in its two find states, both built on the same count text. The open field
 * repaints the whole row itself, while the closed filter is laid over the ordinary bottom bar.
 * Both leave the text attribute, not the fill, in BarAttr.
 */
#include "browser/find_bar.h"

#include "browser/find_filter.h"
#include "browser/status_bar.h"
#include "text/grouped_digits.h"

namespace kaldrex {

std::string KeptOfAll(std::size_t kept, std::size_t all) { return GroupedDigits(kept) + " of " + GroupedDigits(all); }

void DrawFindField(Screen& screen, BrowseState& state, std::string_view text, std::size_t kept, std::size_t all) {
  const int row = BottomBarRow(screen);
  const std::uint8_t fill = screen.Video.IsMonochrome() ? kBarMonochrome : kBarFillColour;
  state.BarAttr = BarTextAttribute(screen);
  screen.Video.PutString(0, row, fill, std::string(kScreenColumns, ' '));
  screen.Video.PutString(0, row, state.BarAttr, "Find:");
  std::string field(text.substr(0, kFindTextLength));
  if (field.size() < kFindTextLength) field += kFindMark;
  screen.Video.PutString(kFindTextColumn, row, state.BarAttr, field);
  const std::string count = KeptOfAll(kept, all);
  // The count may start at column 6 + 40 + 2 = 48, which leaves 32 columns. A longer one loses its
  // front, so it still ends at column 79.
  const int count_column = kFindTextColumn + static_cast<int>(kFindTextLength) + 2;
  const std::size_t room = static_cast<std::size_t>(kScreenColumns - count_column);
  const std::string shown = count.size() <= room ? count : count.substr(count.size() - room);
  screen.Video.PutString(kScreenColumns - static_cast<int>(shown.size()), row, state.BarAttr, shown);
}

std::string FilterStatus(std::string_view text, std::size_t kept, std::size_t all) {
  const std::string count = KeptOfAll(kept, all);
  // The 2 stands for the slash and the blank. Beside "12 of 1,500" (11 characters) there is room
  // for 27 - 11 - 2 = 14 characters of text. The test keeps the unsigned subtraction from
  // wrapping.
  const std::size_t room_for_text = kFilterWidth > count.size() + 2 ? kFilterWidth - count.size() - 2 : 0;
  return ("/" + std::string(text.substr(0, room_for_text)) + " " + count).substr(0, kFilterWidth);
}

void DrawFilterBar(Screen& screen, BrowseState& state, std::string_view text, std::size_t kept, std::size_t all) {
  DrawBottomBar(screen, state);
  screen.Video.PutString(kFilterColumn, BottomBarRow(screen), state.BarAttr, FilterStatus(text, kept, all));
}

}  // namespace kaldrex
