// Writes the sample worksheets of examples/worksheets/: small sheets whose
// first labels show each label prefix, leading blanks, a label longer than a
// description holds, a label passed over for its prefix, a sheet of numbers
// only, and Linux names (lower case, long) that the catalogue shows in 8.3 form.
//
//   make_examples DIRECTORY

#include <filesystem>
#include <iostream>
#include <string>

#include "support/worksheet_writer.h"

namespace {

using kaldrex::testing::WorksheetBuilder;

std::string Sheet(char prefix, std::string_view label) {
  WorksheetBuilder sheet;
  sheet.Beginning().Integer(1991, 1, 0).Label(label, prefix, 0, 0).Number(1250.75, 1, 1).Number(-80.5, 1, 2).End();
  return sheet.Bytes();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_examples DIRECTORY\n";
    return 2;
  }
  const std::filesystem::path directory = argv[1];
  std::filesystem::create_directories(directory);
  const auto write = [&](std::string_view name, const std::string& bytes) {
    kaldrex::testing::WriteWorksheetFile(directory / name, bytes);
  };

  write("BUDGET91.WK1", Sheet('\'', "Household budget 1991"));
  write("REGIONS.WK1", Sheet('"', "Regional sales totals"));
  write("DIVIDER.WK1", Sheet('\\', "Loan repayment schedule"));
  write("TITLE.WK1", Sheet('^', "   Sales plan, centred title"));
  write("MACROS.WK1", Sheet('|', "Macro notes - not printed"));
  write("LONGLINE.WK1", Sheet('\'', "A label longer than the fifty characters that a description keeps, cut short"));
  write("stock.wk1", [] {
    WorksheetBuilder sheet;
    // A label cell whose prefix is none of the five is passed over.
    sheet.Beginning().Label("no prefix here", 'x', 0, 0).Label("Stock on hand, March", '\'', 0, 1).End();
    return sheet.Bytes();
  }());
  write("Quarterly Forecast 2027.wk1", Sheet('\'', "Forecast by quarter"));
  write("NUMBERS.WK1", [] {
    WorksheetBuilder sheet;
    sheet.Beginning().Integer(1, 0, 0).Integer(2, 0, 1).Number(3.5, 0, 2).End();
    return sheet.Bytes();
  }());
  return 0;
}
