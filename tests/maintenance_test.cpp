#include "catalogue/maintenance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace kaldrex {
namespace {

WorksheetEntry Named(std::string name, std::string description = {}, bool is_new = true) {
  WorksheetEntry entry;
  entry.Name = std::move(name);
  entry.Description = std::move(description);
  entry.IsNew = is_new;
  return entry;
}

std::vector<std::string> Names(const std::vector<WorksheetEntry>& entries) {
  std::vector<std::string> names;
  for (const WorksheetEntry& entry : entries) names.push_back(entry.Name);
  return names;
}

// Plain models: every pair compared; exchange passes until one exchanges nothing.
void AllPairsCarryOver(const std::vector<WorksheetEntry>& stored, std::vector<WorksheetEntry>& scan) {
  for (const WorksheetEntry& old_entry : stored) {
    for (WorksheetEntry& entry : scan) {
      if (old_entry.Name == entry.Name) {
        entry.Description = old_entry.Description;
        entry.IsNew = false;
      }
    }
  }
}

bool ByteGreater(const std::string& a, const std::string& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x > y;
  }
  return a.size() > b.size();
}

void ExchangePassSort(std::vector<WorksheetEntry>& entries) {
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
      if (ByteGreater(entries[i].Name, entries[i + 1].Name)) {
        std::swap(entries[i], entries[i + 1]);
        exchanged = true;
      }
    }
  }
}

TEST(CarryOverDescriptions, StoredDescriptionsGoToScannedNames) {
  const std::vector<WorksheetEntry> stored = {Named("A.WK1", "stored A  "), Named("B.WK1", "stored B"),
                                              Named("C.WK1", "stored C"), Named("ABCDEFGH.WK1", "eight")};
  std::vector<WorksheetEntry> scan = {Named("B.WK1"), Named("C.WK1", "", false), Named("D.WK1", "left"),
                                      Named("ABCDEFGH.WK1"), Named("b.wk1")};
  CarryOverDescriptions(stored, scan);
  const std::vector<WorksheetEntry> expected = {Named("B.WK1", "stored B", false), Named("C.WK1", "stored C", false),
                                                Named("D.WK1", "left", true), Named("ABCDEFGH.WK1", "eight", false),
                                                Named("b.wk1", "", true)};
  EXPECT_EQ(scan, expected);

  std::vector<WorksheetEntry> twice = {Named("X.WK1")};
  CarryOverDescriptions({Named("X.WK1", "first"), Named("X.WK1", "later")}, twice);
  EXPECT_EQ(twice[0].Description, "later");
}

TEST(StripExtensions, RemovesTheFirstDotAndThreeCharacters) {
  std::vector<WorksheetEntry> entries = {Named("BUDGET.WK1"), Named("NODOT"),   Named("AB.C"),
                                         Named("A.WK1X"),     Named("."),       Named("")};
  StripExtensions(entries);
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"BUDGET", "NODOT", "AB", "AX", "", ""}));
}

TEST(SortEntries, UnsignedBytesAndShorterPrefixFirst) {
  std::vector<WorksheetEntry> entries = {Named("B"), Named("_X"), Named("A1"), Named("\x80" "A"), Named("A"),
                                         Named("9"), Named("Z")};
  SortEntries(entries);
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"9", "A", "A1", "B", "Z", "_X", "\x80" "A"}));

  std::vector<WorksheetEntry> descending;
  for (int i = 250; i >= 1; --i) descending.push_back(Named("W" + std::string(3 - std::to_string(i).size(), '0') + std::to_string(i)));
  SortEntries(descending);
  for (int i = 1; i <= 250; ++i) ASSERT_EQ(descending[static_cast<std::size_t>(i - 1)].Name.substr(1), (i < 10 ? "00" : i < 100 ? "0" : "") + std::to_string(i));
}

TEST(Maintenance, MatchesThePlainModelsOnRandomTables) {
  std::mt19937 random(20240709);
  const std::string alphabet = std::string("AB1_") + "\x80" "\xFF" "a";
  // Short names mostly; in some rounds names past eight bytes that share their
  // first eight, NUL bytes among them.
  bool long_names = false;
  auto random_name = [&] {
    std::string name = long_names && random() % 2 == 0 ? std::string("ABCDEFG\0", 8) : "";
    const int length = std::uniform_int_distribution<int>(0, 3)(random);
    for (int i = 0; i < length; ++i)
      name += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
    if (long_names && random() % 4 == 0) name += '\0';
    return name;
  };
  auto random_table = [&](int max_size, char tag) {
    std::vector<WorksheetEntry> table;
    const int size = std::uniform_int_distribution<int>(0, max_size)(random);
    for (int i = 0; i < size; ++i) table.push_back(Named(random_name(), tag + std::to_string(i), random() % 2 == 0));
    return table;
  };
  for (int round = 0; round < 300; ++round) {
    long_names = round % 3 == 2;
    const std::vector<WorksheetEntry> stored = random_table(40, 's');
    std::vector<WorksheetEntry> scan = random_table(40, 'n');
    std::vector<WorksheetEntry> model = scan;
    std::vector<WorksheetEntry> moved_into = scan;
    const std::size_t dropped = CarryOverDescriptions(stored, scan);
    AllPairsCarryOver(stored, model);
    ASSERT_EQ(scan, model) << "carry-over, round " << round;
    std::set<std::string> gone;
    for (const WorksheetEntry& old_entry : stored)
      if (std::none_of(scan.begin(), scan.end(), [&](const WorksheetEntry& e) { return e.Name == old_entry.Name; }))
        gone.insert(old_entry.Name);
    EXPECT_EQ(dropped, gone.size()) << "dropped, round " << round;
    std::vector<WorksheetEntry> taken_from = stored;
    EXPECT_EQ(CarryOverDescriptions(std::move(taken_from), moved_into), gone.size()) << "round " << round;
    ASSERT_EQ(moved_into, model) << "carry-over moving the descriptions, round " << round;

    // Descriptions are distinct, so equal names show whether the order kept.
    SortEntries(scan);
    ExchangePassSort(model);
    ASSERT_EQ(scan, model) << "sort, round " << round;
  }
}

}  // namespace
}  // namespace kaldrex
