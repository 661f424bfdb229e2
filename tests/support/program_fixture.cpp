/*
 * Puts worksheets into the fixture's directory for a run, and checks the list file on disk and the
 * screens recorded at key reads.
 */
#include "support/program_fixture.h"

#include <filesystem>

#include "support/worksheet_writer.h"

namespace kaldrex::testing {

void ProgramFixture::AddWorksheet(std::string_view name, std::string_view label) const {
  WriteWorksheetFile(Dir / name, TypicalWorksheet(label));
}

bool ProgramFixture::ListFileExists() const { return std::filesystem::exists(Dir / "List123.Txt"); }

// Counts key reads, not distinct screens: one unchanged screen shown at three reads counts three
// times.
int ProgramFixture::ScreensShowing(int column, int row, std::string_view text) const {
  int count = 0;
  for (const CellGrid& cells : Backend.KeyScreens)
    if (Text(cells, column, row, static_cast<int>(text.size())) == text) ++count;
  return count;
}

}  // namespace kaldrex::testing
