// The sample worksheets are what their generator writes, and give the
// catalogue they are meant to show.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "catalogue/description_extraction.h"
#include "catalogue/directory_scan.h"
#include "platform/posix_directory_service.h"
#include "platform/posix_file_service.h"
#include "platform/system_date_service.h"
#include "support/temp_dir.h"

namespace kaldrex {
namespace {

const std::filesystem::path kExamples = std::filesystem::path(KALDREX_SOURCE_DIR) / "examples" / "worksheets";

// Maps each file name to its bytes, so that comparing two maps finds missing files, extra files
// and changed contents at once. Binary mode keeps line ends and control bytes as they are.
std::map<std::string, std::string> FilesIn(const std::filesystem::path& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

TEST(Examples, AreWhatTheGeneratorWrites) {
  testing::TempDir fresh;
  // The generator runs as a separate program with the target directory as its argument, and must
  // exit with 0 before its files are worth comparing.
  ASSERT_EQ(std::system((std::string(KALDREX_MAKE_EXAMPLES) + " " + fresh.path().string()).c_str()), 0);
  EXPECT_EQ(FilesIn(fresh.path()), FilesIn(kExamples));
}

TEST(Examples, ShowEachKindOfFirstLabel) {
  // The scan reads the current directory, so the samples' directory has to be the current one.
  testing::ScopedCurrentDirectory inside(kExamples);
  PosixDirectoryService directories;
  SystemDateService dates;
  PosixFileService files;
  ScanResult scan = ScanWorksheets(directories, dates, kWorksheetPattern);
  ASSERT_FALSE(scan.Error);
  std::vector<WorksheetEntry>& table = scan.Table;
  // Fills in Description inside the table, so it must come before the descriptions are copied out
  // by name.
  ExtractDescriptions(files, table);
  std::map<std::string, std::string> descriptions;
  for (const WorksheetEntry& entry : table) descriptions[entry.Name] = entry.Description;
  // LONGLINE.WK1 is cut after exactly 50 characters, in the middle of a word. NUMBERS.WK1 gives a
  // single blank, not an empty string.
  const std::map<std::string, std::string> expected = {
      {"BUDGET91.WK1", "Household budget 1991"},
      {"DIVIDER.WK1", "Loan repayment schedule"},
      {"LONGLINE.WK1", "A label longer than the fifty characters that a de"},
      {"MACROS.WK1", "Macro notes - not printed"},
      {"NUMBERS.WK1", " "},
      {"REGIONS.WK1", "Regional sales totals"},
      {"STOCK.WK1", "Stock on hand, March"},
      {"TITLE.WK1", "Sales plan, centred title"},
  };
  for (const auto& [name, description] : expected) EXPECT_EQ(descriptions[name], description) << name;
  ASSERT_EQ(descriptions.size(), expected.size() + 1);  // and the long name, under its alias
  // Found by real name, since the test fixes just the start of the alias, "QUART~".
  const auto alias = std::find_if(table.begin(), table.end(),
                                  [](const WorksheetEntry& e) { return e.RealName == "Quarterly Forecast 2027.wk1"; });
  ASSERT_NE(alias, table.end());
  EXPECT_TRUE(alias->Name.starts_with("QUART~")) << alias->Name;
  EXPECT_EQ(alias->Description, "Forecast by quarter");
}

}  // namespace
}  // namespace kaldrex
