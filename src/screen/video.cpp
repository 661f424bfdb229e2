/*
 * Reads and writes the console's cells by linear index, cutting each run at the grid's end, and
 * sounds a two-tone beep. SaveCells and RestoreCells share one layout, character then attribute,
 * so a saved run can be put back.
 */
#include "screen/video.h"

#include <algorithm>

namespace kaldrex {

namespace {
// Both count from 0, and a run past the last column goes on in the next row.
int CellIndex(int column, int row) { return row * kScreenColumns + column; }
// How many of count cells from index fit on the screen.
int CellsOnScreen(const CellGrid& cells, int index, int count) {
  if (index < 0 || index >= cells.CellCount()) return 0;
  // A negative count passes through, and the callers' loops then do nothing.
  return std::min(count, cells.CellCount() - index);
}
}  // namespace

void Video::PutString(int column, int row, std::uint8_t attribute, std::string_view text) {
  CellGrid& cells = Console_.Cells();
  const int start = CellIndex(column, row);
  const int n = CellsOnScreen(cells, start, static_cast<int>(text.size()));
  for (int i = 0; i < n; ++i)
    cells.at_index(start + i) = Cell{static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]), attribute};
}

void Video::SaveCells(int column, int row, int count, std::span<std::uint8_t> buffer) const {
  const CellGrid& cells = Console_.Cells();
  const int start = CellIndex(column, row);
  // Two bytes a cell: a 7-byte buffer takes three cells and its last byte stays untouched.
  const int n = CellsOnScreen(cells, start, std::min<int>(count, static_cast<int>(buffer.size() / 2)));
  for (int i = 0; i < n; ++i) {
    const Cell& cell = cells.at_index(start + i);
    buffer[static_cast<std::size_t>(2 * i)] = cell.Character;
    buffer[static_cast<std::size_t>(2 * i + 1)] = cell.Attribute;
  }
}

void Video::RestoreCells(int column, int row, int count, std::span<const std::uint8_t> buffer) {
  CellGrid& cells = Console_.Cells();
  const int start = CellIndex(column, row);
  const int n = CellsOnScreen(cells, start, std::min<int>(count, static_cast<int>(buffer.size() / 2)));
  for (int i = 0; i < n; ++i)
    cells.at_index(start + i) =
        Cell{buffer[static_cast<std::size_t>(2 * i)], buffer[static_cast<std::size_t>(2 * i + 1)]};
}

void Video::Beep(int count) {
  // Each round ends with the tone off; a count of zero or less is silent.
  for (int i = 0; i < count; ++i) {
    Console_.ToneOff();
    Console_.ToneOn(880);
    Console_.Pause(60);
    Console_.ToneOn(440);
    Console_.Pause(60);
    Console_.ToneOff();
  }
}

}  // namespace kaldrex
