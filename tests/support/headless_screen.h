#pragma once
// A Screen on the headless backend, with small readers for cell-exact checks.

#include <string>

#include "platform/headless_backend.h"
#include "screen/screen.h"

namespace kaldrex::testing {

struct HeadlessScreen {
  explicit HeadlessScreen(bool monochrome = false, std::size_t budget = WindowStack::kDefaultSavedAreaBudget)
      : Backend(monochrome), Screen(Backend, budget) {}

  // count characters of row from column (0-based, absolute).
  std::string Text(int column, int row, int count) const {
    return Screen.Console.Cells().RowText(row).substr(static_cast<std::size_t>(column), static_cast<std::size_t>(count));
  }
  std::string Row(int row) const { return Screen.Console.Cells().RowText(row); }
  const Cell& At(int column, int row) const { return Screen.Console.Cells().at(column, row); }

  HeadlessBackend Backend;
  kaldrex::Screen Screen;
};

}  // namespace kaldrex::testing
