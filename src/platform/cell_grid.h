#pragma once
// The 80x25 text screen as an array of character/attribute cells, row-major,
// shared by console output and direct video writes.

#include <array>
#include <cstdint>
#include <string>

namespace kaldrex {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

struct Cell {
  std::uint8_t Character = ' ';
  std::uint8_t Attribute = 7;  // foreground + 16 * background
  friend bool operator==(const Cell&, const Cell&) = default;
};

class CellGrid {
 public:
  static constexpr int kCellCount = kScreenColumns * kScreenRows;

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
  std::array<Cell, kCellCount> Cells_{};
};

}  // namespace kaldrex
