/*
 * Ties a scripted device to a real Screen in one object, so a test drives Backend and reads the
 * resulting cells through Text, Row and At.
 */
#pragma once
// A Screen on the headless backend, with small readers for cell-exact checks.

#include <string>

#include "screen/screen.h"
#include "support/cell_text.h"
#include "support/headless_backend.h"

namespace kaldrex::testing {

struct HeadlessScreen {
  explicit HeadlessScreen(bool monochrome = false, std::size_t budget = WindowStack::kDefaultSavedAreaBudget)
      : Backend(monochrome), Screen(Backend, budget) {}

  std::string Text(int column, int row, int count) const {
    return CellText(Screen.Console.Cells(), column, row, count);
  }
  std::string Row(int row) const { return Screen.Console.Cells().RowText(row); }
  const Cell& At(int column, int row) const { return Screen.Console.Cells().at(column, row); }

  // Members are built in declaration order and Screen's constructor takes Backend, so Backend must
  // stay first.
  HeadlessBackend Backend;
  kaldrex::Screen Screen;
};

}  // namespace kaldrex::testing
