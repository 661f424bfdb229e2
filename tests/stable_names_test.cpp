// Aliases that stay, seen through the real program: 1,000 long names that
// share a prefix, then 300 more, then 21 fewer. No file that stays is
// renamed, hand-edited descriptions stay, and the summary's counts are what
// happened.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "catalogue/list_file.h"
#include "support/plain_list_file.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/worksheet_writer.h"

namespace kaldrex {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;
using testing::RunProgramBinary;

class StableNames : public ::testing::Test {
 protected:
  static std::string RealName(int number) { return "Monthly sales 3-" + std::to_string(number) + ".wk1"; }
  // Each worksheet's label names its number, so a list line tells whose it is.
  static std::string Label(int number) { return "Sheet " + std::to_string(number); }
  void Add(int first, int last) const {
    for (int number = first; number <= last; ++number)
      testing::WriteWorksheetFile(dir / RealName(number), testing::TypicalWorksheet(Label(number)));
  }
  std::string Update() const {
    const ProcessResult result = RunProgramBinary({"--update", dir.path().string()});
    EXPECT_EQ(result.Status, 0) << result.Err;
    return result.Out;
  }
  // The stored catalogue: description (trailing blanks cut) to name.
  std::map<std::string, std::string> NameByDescription() const {
    std::map<std::string, std::string> names;
    for (const WorksheetEntry& entry : ParseListFile(dir.ReadFile("List123.Txt"))) {
      const std::string description = entry.Description.substr(0, entry.Description.find_last_not_of(' ') + 1);
      names[description] = entry.Name;
    }
    return names;
  }
  // How many of before's descriptions are under another name in after.
  static int Renamed(const std::map<std::string, std::string>& before,
                     const std::map<std::string, std::string>& after) {
    int renamed = 0;
    for (const auto& [description, name] : before) {
      const auto found = after.find(description);
      if (found != after.end() && found->second != name) ++renamed;
    }
    return renamed;
  }

  testing::TempDir dir;
};

TEST_F(StableNames, NoSurvivorIsRenamedAndTheCountsAreTrue) {
  Add(1, 1000);
  EXPECT_EQ(Update(), "1000 worksheets: 1000 read, 0 kept, 0 dropped\n");
  // A description edited by hand, as the user may.
  std::string list = dir.ReadFile("List123.Txt");
  const std::size_t at = list.find(Label(7) + " ");
  ASSERT_NE(at, std::string::npos);
  list.replace(at, 14, "Edited by hand");
  dir.WriteFile("List123.Txt", list);
  const auto first = NameByDescription();

  Add(1001, 1300);
  EXPECT_EQ(Update(), "1300 worksheets: 300 read, 1000 kept, 0 dropped\n");
  const auto added = NameByDescription();
  EXPECT_EQ(Renamed(first, added), 0);
  EXPECT_EQ(added.count("Edited by hand"), 1u);
  EXPECT_EQ(added.size(), 1300u);

  for (int number = 500; number < 521; ++number) fs::remove(dir / RealName(number));
  EXPECT_EQ(Update(), "1279 worksheets: 0 read, 1279 kept, 21 dropped\n");
  EXPECT_EQ(Renamed(added, NameByDescription()), 0);
  EXPECT_EQ(NameByDescription().count("Edited by hand"), 1u);
}

TEST_F(StableNames, WithoutTheNamesFileNamesAreWorkedOutAfreshAndCountedTruly) {
  Add(1, 1000);
  Update();
  const auto before = NameByDescription();
  fs::remove(dir / ".List123.Names");  // deleted, or a list written before there was one
  Add(1001, 1300);
  const std::string summary = Update();
  const auto after = NameByDescription();
  // A renamed survivor's stored description no longer matches: it is read
  // again, and its old name counts as dropped.
  const int renamed = Renamed(before, after);
  EXPECT_GT(renamed, 0);
  EXPECT_EQ(summary, "1300 worksheets: " + std::to_string(300 + renamed) + " read, " + std::to_string(1000 - renamed) +
                         " kept, " + std::to_string(renamed) + " dropped\n");
  std::printf("[ names    ] without the names file, 300 added renamed %d of 1,000\n", renamed);
}

}  // namespace
}  // namespace kaldrex
