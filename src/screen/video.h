#pragma once
// Direct access to the screen's cells: strings and saved runs go straight into
// the cell array, ignoring the console's window, colours and cursor. A run that
// passes column 79 goes on at column 0 of the next row; nothing is written past
// the last cell.

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/console.h"

namespace kaldrex {

// Cursor shapes, as start and end scan lines.
inline constexpr CursorShape kCursorMonochrome{11, 12};
inline constexpr CursorShape kCursorColour{6, 7};
inline constexpr CursorShape kCursorHidden{0x20, 0};

class Video {
 public:
  explicit Video(Console& console) : Console_(console) {}

  void PutString(int column, int row, std::uint8_t attribute, std::string_view text);
  // Copies count cells from (column, row) into buffer: character, attribute per cell.
  void SaveCells(int column, int row, int count, std::span<std::uint8_t> buffer) const;
  void RestoreCells(int column, int row, int count, std::span<const std::uint8_t> buffer);
  bool IsMonochrome() const { return Console_.IsMonochrome(); }
  int Rows() const { return Console_.Rows(); }
  void HideCursor() { Console_.SetCursorShape(kCursorHidden); }
  void RestoreCursor() { Console_.SetCursorShape(IsMonochrome() ? kCursorMonochrome : kCursorColour); }
  // count two-tone beeps: 880 Hz then 440 Hz, 60 ms each.
  void Beep(int count);

 private:
  Console& Console_;
};

}  // namespace kaldrex
