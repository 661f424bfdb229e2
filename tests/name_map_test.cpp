#include "catalogue/name_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kaldrex {
namespace {

WorksheetEntry File(std::string real_name, std::string name = {}) {
  WorksheetEntry entry;
  entry.RealName = std::move(real_name);
  entry.Name = std::move(name);
  return entry;
}

TEST(NameMap, GivesEachFileTheStemItWasWrittenWith) {
  // Any byte but NUL can be in a real name.
  const std::string odd = "line\nbreak\ttab \xFF.wk1";
  const std::string bytes = FormatNameMap({File("budget.wk1", "BUDGET"), File(odd, "LINEB~3A"), File("gone.wk1", "GONE")});
  const std::vector<std::string_view> stems =
      PreviousStems(bytes, {File("new.wk1"), File(odd), File("budget.wk1")});
  EXPECT_EQ(stems, (std::vector<std::string_view>{"", "LINEB~3A", "BUDGET"}));
}

TEST(NameMap, BytesThatAreNoNamesFileGiveNoNames) {
  const std::string bytes = FormatNameMap({File("a.wk1", "A")});
  for (const std::string& other : {std::string(), std::string("A\0a.wk1\0", 8), bytes.substr(1),
                                   bytes.substr(0, bytes.size() - 1)}) {
    const std::vector<std::string_view> stems = PreviousStems(other, {File("a.wk1")});
    EXPECT_EQ(stems, std::vector<std::string_view>{""}) << ::testing::PrintToString(other);
  }
  // The first record of a real name counts.
  std::string twice = bytes;
  twice.append("B\0a.wk1\0", 8);
  EXPECT_EQ(PreviousStems(twice, {File("a.wk1")}), std::vector<std::string_view>{"A"});
}

TEST(NameMap, ALongFileGivesTheSameStemsOnManyThreads) {
  // Enough records for several threads: files named twice (the first record
  // counts, however the records are shared out), gone files, new files, and
  // a last record cut short.
  std::vector<WorksheetEntry> written;
  std::vector<WorksheetEntry> scan;
  for (int i = 0; i < 40000; ++i) {
    const std::string real = "sheet " + std::to_string(i) + ".wk1";
    written.push_back(File(real, "S" + std::to_string(i)));
    if (i % 7 == 0) written.push_back(File(real, "T" + std::to_string(i)));
    if (i % 5 != 0) scan.push_back(File(real));
    if (i % 11 == 0) scan.push_back(File("new " + std::to_string(i) + ".wk1"));
  }
  const std::string bytes = FormatNameMap(written) + "X\0sheet 1.wk1";
  const std::vector<std::string_view> alone = PreviousStems(bytes, scan, 1);
  EXPECT_EQ(alone[0], "") << "new 0";
  EXPECT_EQ(alone[1], "S1");
  EXPECT_EQ(alone[6], "S7") << "its first record";
  EXPECT_EQ(alone[10], "") << "new 11";
  for (const unsigned threads : {2u, 8u, 16u}) EXPECT_EQ(PreviousStems(bytes, scan, threads), alone) << threads;
}

}  // namespace
}  // namespace kaldrex
