/*
 * Writes one worksheet with its label behind all the number cells, then gives the same file
 * further names by hard links.
 */
#include "support/slow_corpus.h"

#include <cstdio>
#include <string>

#include "support/worksheet_writer.h"

namespace kaldrex::testing {

namespace {

// Together 20,000 * 17 = 340,000 bytes to walk before the label.
constexpr int kNumberCells = 20'000;  // of 17 bytes each

std::filesystem::path Name(const std::filesystem::path& directory, int number) {
  char name[16];
  std::snprintf(name, sizeof name, "S%05d.WK1", number);
  return directory / name;
}

}  // namespace

void WriteSlowCorpus(const std::filesystem::path& directory, int count) {
  WorksheetBuilder sheet;
  sheet.Beginning();
  for (int cell = 0; cell < kNumberCells; ++cell) sheet.Number(cell, 0, static_cast<std::uint16_t>(cell % 8192));
  sheet.Label("Slow to read").End();
  const std::filesystem::path first = Name(directory, 0);
  WriteWorksheetFile(first, sheet.Bytes());
  // Starts at 1 because S00000.WK1 is the file itself, written even when count is 0; a name
  // already taken makes create_hard_link throw.
  for (int number = 1; number < count; ++number) std::filesystem::create_hard_link(first, Name(directory, number));
}

}  // namespace kaldrex::testing
