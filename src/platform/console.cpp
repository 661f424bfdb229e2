/*
 * Keeps a cursor inside a text window and turns written bytes into cells or cursor movements on
 * the shared grid. New cells stay in memory until Present hands the grid to the backend, which a
 * pause, a break and a key wait that reads the device do first. Window and cursor positions are
 * 1-based while the grid is 0-based, so adding a corner to a cursor position takes off 2.
 */
#include "platform/console.h"

#include <algorithm>
#include <utility>

#include "platform/exit_status.h"
#include "platform/runtime_error.h"

namespace kaldrex {

Console::Console(ConsoleBackend& backend) : Backend_(backend), Cells_(backend.Rows()) {
  Window_.Bottom = Cells_.Rows();
}

// Cells are copied by running index, which keeps rows in place because both grids have the same
// width. Growing from 25 to 50 rows copies the first 25; shrinking drops the bottom ones. The
// window is reset since its old corners might lie outside the new grid.
void Console::ResizeCells(int rows) {
  CellGrid resized(rows);
  const int kept = std::min(rows, Cells_.Rows()) * kScreenColumns;
  for (int index = 0; index < kept && index < resized.CellCount(); ++index)
    resized.at_index(index) = Cells_.at_index(index);
  Cells_ = std::move(resized);
  Window_ = TextWindow{1, 1, kScreenColumns, Cells_.Rows()};
  CursorX_ = 1;
  CursorY_ = 1;
}

void Console::SetTextWindow(int x1, int y1, int x2, int y2) {
  if (x1 > x2 || y1 > y2) return;
  // A refused window leaves the previous one and its cursor as they were.
  if (x1 < 1 || y1 < 1 || x2 > kScreenColumns || y2 > Cells_.Rows()) return;
  Window_ = TextWindow{x1, y1, x2, y2};
  CursorX_ = 1;
  CursorY_ = 1;
}

void Console::ClearTextWindow() {
  for (int row = Window_.Top; row <= Window_.Bottom; ++row)
    for (int column = Window_.Left; column <= Window_.Right; ++column)
      Cells_.at(column - 1, row - 1) = Cell{' ', Attribute_};
  CursorX_ = 1;
  CursorY_ = 1;
}

void Console::MoveCursor(int x, int y) {
  if (x < 1 || y < 1 || x > Window_.Width() || y > Window_.Height()) return;
  CursorX_ = x;
  CursorY_ = y;
}

void Console::SetForeground(int colour) {
  // The low four bits hold the foreground, bits 4 to 6 the background: colour 14 on attribute 0x17
  // gives 0x1E. Bit 7 is cleared.
  Attribute_ = static_cast<std::uint8_t>((Attribute_ & 0x70) | (colour & 0x0F));
}

void Console::SetBackground(int colour) {
  Attribute_ = static_cast<std::uint8_t>((Attribute_ & 0x0F) | ((colour & 0x07) << 4));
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
      CursorX_ = 1;
      return;
    case '\n':
      LineFeed();
      return;
    case '\b':
      if (CursorX_ > 1) --CursorX_;
      return;
    case '\a':
      Backend_.Bell();
      return;
    default:
      break;
  }
  Cells_.at(Window_.Left + CursorX_ - 2, Window_.Top + CursorY_ - 2) = Cell{character, Attribute_};
  // The wrap comes right after the last column is filled, so a full-width WriteLine also leaves an
  // empty line, and filling the bottom right cell scrolls the window.
  if (++CursorX_ > Window_.Width()) {
    CursorX_ = 1;
    LineFeed();
  }
}

void Console::LineFeed() {
  if (CursorY_ < Window_.Height()) {
    ++CursorY_;
  } else {
    ScrollWindowUp();
  }
}

void Console::ScrollWindowUp() {
  const int left = Window_.Left - 1, right = Window_.Right - 1;
  // Going from the top down, each row is read before it is overwritten. A window one row high
  // skips this loop and is just blanked.
  for (int row = Window_.Top - 1; row < Window_.Bottom - 1; ++row)
    for (int column = left; column <= right; ++column) Cells_.at(column, row) = Cells_.at(column, row + 1);
  for (int column = left; column <= right; ++column) Cells_.at(column, Window_.Bottom - 1) = Cell{' ', Attribute_};
}

void Console::Present() {
  Backend_.Present(Cells_, Window_.Left + CursorX_ - 2, Window_.Top + CursorY_ - 2, CursorShape_);
}

int Console::WaitKey(PasteKeys pastes, ResizeKeys resize) {
  // The second half of an extended key is returned without touching the device: Up gives 0, then
  // 72 on the next call.
  if (PendingScan_) {
    const int code = *PendingScan_;
    PendingScan_.reset();
    return code;
  }
  Present();
  KeyPress key = Backend_.ReadKey();
  for (;;) {
    const bool paste = key.Character == 0 && key.Scan == scan::kPaste;
    const bool resized = key.Character == 0 && key.Scan == scan::kResize;
    if (paste && pastes == PasteKeys::kDrop) {
      // Nobody here takes the text: forgetting it is the point.
      (void)Backend_.TakePastedText();
    } else if (resized && resize == ResizeKeys::kSkip) {
      // The device shows the screen as it is; the layout stays until its owner asks.
      Present();
    } else {
      break;
    }
    key = Backend_.ReadKey();
  }
  if (key.Character == kCtrlC) Break();
  if (key.Character == 0) PendingScan_ = key.Scan;
  return key.Character;
}

void Console::Break() {
  WriteLine("^C");
  Present();
  throw ProgramExit{kExitStatusBreak};
}

void Console::Pause(int milliseconds) {
  Present();
  Backend_.Pause(milliseconds);
}

}  // namespace kaldrex
