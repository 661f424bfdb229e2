#pragma once
// The text screen as an array of character/attribute cells, row-major,
// shared by console output and direct video writes: 80 columns, and as many
// rows as the device shows (25 for the PC screen the layout is drawn for,
// from 24 up).

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kaldrex {

inline constexpr int kScreenColumns = 80;
// The PC screen's rows, which the windows and bars are laid out for.
inline constexpr int kScreenRows = 25;
// The fewest rows a screen may have: the bars and a page below the windows.
inline constexpr int kLeastScreenRows = 24;
// The most rows a screen uses: window positions are kept in bytes.
inline constexpr int kMostScreenRows = 255;

struct Cell {
  std::uint8_t Character = ' ';
  std::uint8_t Attribute = 7;  // foreground + 16 * background
  friend bool operator==(const Cell&, const Cell&) = default;
};

class CellGrid {
 public:
  // rows from kLeastScreenRows to kMostScreenRows; others are taken to the nearest.
  explicit CellGrid(int rows = kScreenRows)
      : Rows_(std::clamp(rows, kLeastScreenRows, kMostScreenRows)),
        Cells_(static_cast<std::size_t>(Rows_ * kScreenColumns)) {}

  int Rows() const { return Rows_; }
  int CellCount() const { return Rows_ * kScreenColumns; }

  Cell& at(int column, int row) { return Cells_[Index(column, row)]; }
  const Cell& at(int column, int row) const { return Cells_[Index(column, row)]; }

  // Row-major access by cell index (row * 80 + column); runs past column 79 continue on the next row.
  Cell& at_index(int index) { return Cells_[static_cast<std::size_t>(index)]; }
  const Cell& at_index(int index) const { return Cells_[static_cast<std::size_t>(index)]; }

  // The CP437 characters of one row, 80 bytes.
  std::string RowText(int row) const {
    std::string text(kScreenColumns, ' ');
    for (int c = 0; c < kScreenColumns; ++c)
      text[static_cast<std::size_t>(c)] = static_cast<char>(at(c, row).Character);
    return text;
  }

  friend bool operator==(const CellGrid&, const CellGrid&) = default;

 private:
  static std::size_t Index(int column, int row) { return static_cast<std::size_t>(row * kScreenColumns + column); }
  int Rows_;
  std::vector<Cell> Cells_;
};

}  // namespace kaldrex
