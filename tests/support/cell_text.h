#pragma once
// Reading a screen back for cell-exact checks.

#include <cstddef>
#include <string>

#include "platform/cell_grid.h"

namespace kaldrex::testing {

// count characters of row from column (0-based, absolute).
inline std::string CellText(const CellGrid& cells, int column, int row, int count) {
  return cells.RowText(row).substr(static_cast<std::size_t>(column), static_cast<std::size_t>(count));
}

}  // namespace kaldrex::testing
