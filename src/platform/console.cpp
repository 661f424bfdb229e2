#include "platform/console.h"

#include "platform/runtime_error.h"

namespace kaldrex {

void Console::SetTextWindow(int x1, int y1, int x2, int y2) {
  if (x1 > x2 || y1 > y2) return;
  if (x1 < 1 || y1 < 1 || x2 > kScreenColumns || y2 > kScreenRows) return;
  window_ = TextWindow{x1, y1, x2, y2};
  cursor_x_ = 1;
  cursor_y_ = 1;
}

void Console::ClearTextWindow() {
  for (int row = window_.top; row <= window_.bottom; ++row)
    for (int column = window_.left; column <= window_.right; ++column)
      cells_.at(column - 1, row - 1) = Cell{' ', attribute_};
  cursor_x_ = 1;
  cursor_y_ = 1;
}

void Console::MoveCursor(int x, int y) {
  if (x < 1 || y < 1 || x > window_.width() || y > window_.height()) return;
  cursor_x_ = x;
  cursor_y_ = y;
}

void Console::SetForeground(int colour) {
  attribute_ = static_cast<std::uint8_t>((attribute_ & 0x70) | (colour & 0x0F));
}

void Console::SetBackground(int colour) {
  attribute_ = static_cast<std::uint8_t>((attribute_ & 0x0F) | ((colour & 0x07) << 4));
}

void Console::Write(std::string_view text) {
  for (char c : text) WriteChar(static_cast<std::uint8_t>(c));
}

void Console::WriteLine(std::string_view text) {
  Write(text);
  WriteChar('\r');
  WriteChar('\n');
}

void Console::WriteChar(std::uint8_t character) {
  switch (character) {
    case '\r':
      cursor_x_ = 1;
      return;
    case '\n':
      LineFeed();
      return;
    case '\b':
      if (cursor_x_ > 1) --cursor_x_;
      return;
    case '\a':
      backend_.Bell();
      return;
    default:
      break;
  }
  cells_.at(window_.left + cursor_x_ - 2, window_.top + cursor_y_ - 2) = Cell{character, attribute_};
  if (++cursor_x_ > window_.width()) {
    cursor_x_ = 1;
    LineFeed();
  }
}

void Console::LineFeed() {
  if (cursor_y_ < window_.height()) {
    ++cursor_y_;
  } else {
    ScrollWindowUp();
  }
}

void Console::ScrollWindowUp() {
  const int left = window_.left - 1, right = window_.right - 1;
  for (int row = window_.top - 1; row < window_.bottom - 1; ++row)
    for (int column = left; column <= right; ++column) cells_.at(column, row) = cells_.at(column, row + 1);
  for (int column = left; column <= right; ++column) cells_.at(column, window_.bottom - 1) = Cell{' ', attribute_};
}

void Console::Present() {
  backend_.Present(cells_, window_.left + cursor_x_ - 2, window_.top + cursor_y_ - 2, cursor_shape_);
}

int Console::WaitKey() {
  if (pending_scan_) {
    const int code = *pending_scan_;
    pending_scan_.reset();
    return code;
  }
  Present();
  const KeyPress key = backend_.ReadKey();
  if (key.character == kCtrlC) {
    WriteLine("^C");
    Present();
    throw ProgramExit{kExitStatusBreak};
  }
  if (key.character == 0) pending_scan_ = key.scan;
  return key.character;
}

void Console::Pause(int milliseconds) {
  Present();
  backend_.Pause(milliseconds);
}

}  // namespace kaldrex
