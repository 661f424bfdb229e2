// The two files written in the catalogue's order straight from a table in
// scan order, on one thread and on several, against the table sorted first.

#include "catalogue/list_file.h"
#include "catalogue/name_map.h"
#include "catalogue/sort_entries.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kaldrex {
namespace {

// Entries as the scan leaves them once their extensions are stripped: stems
// that repeat and run past eight bytes now and then, files that took another
// line or share theirs, more entries than one thread formats alone.
std::vector<WorksheetEntry> ScanOrderTable(std::size_t count) {
  std::mt19937 random(20261224);
  const std::string alphabet = "AB19_~\x80";
  std::vector<WorksheetEntry> table(count);
  for (std::size_t at = 0; at < count; ++at) {
    WorksheetEntry& entry = table[at];
    const std::size_t length = random() % 50 == 0 ? 9 + random() % 3 : 1 + random() % 8;
    for (std::size_t k = 0; k < length; ++k) entry.Name.push_back(alphabet[random() % alphabet.size()]);
    entry.RealName = entry.Name + "-" + std::to_string(at) + ".wk1";
    entry.Date = "0" + std::to_string(1 + random() % 9) + "-1" + std::to_string(random() % 10) + "-91";
    entry.Size = static_cast<std::int64_t>(random() % 200000);
    entry.Description = "line " + std::to_string(at);
    if (random() % 4 == 0) entry.TakenLine = KeyOfEntry("OLD" + std::to_string(at % 100), entry);
    if (random() % 9 == 0) {
      entry.LineShared = true;
      entry.SharedDescription = random();
    }
  }
  return table;
}

TEST(WrittenOrder, FilesInOrderAreThoseOfTheSortedTable) {
  // Not a multiple of the runs the names file is made in.
  const std::vector<WorksheetEntry> table = ScanOrderTable(21'013);
  std::vector<WorksheetEntry> sorted = table;
  SortEntries(sorted);
  const std::vector<std::uint32_t> order = SortedOrder(table);
  ASSERT_EQ(order.size(), table.size());
  for (std::size_t k = 0; k < order.size(); ++k) ASSERT_EQ(table[order[k]], sorted[k]) << k;

  const std::string list = FormatListFile(sorted, "/dir", "12-24-26");
  const std::string names = FormatNameMap(sorted);
  for (const unsigned threads : {1u, 3u, 8u}) {
    EXPECT_EQ(FormatListFile(table, "/dir", "12-24-26", threads, order), list) << threads;
    EXPECT_EQ(FormatNameMap(table, order, threads), names) << threads;
    EXPECT_EQ(FormatNameMap(sorted, {}, threads), names) << threads;
  }
}

TEST(WrittenOrder, NamesFileHoldsEveryCurrentRecordBeforeAnyPrevious) {
  const std::vector<WorksheetEntry> table = ScanOrderTable(9'001);
  std::size_t previous_wanted = 0;
  for (const WorksheetEntry& entry : table)
    if (entry.TakenLine.Length > 0 && (entry.LineShared || !(entry.TakenLine == KeyOfEntry(entry.Name, entry))))
      ++previous_wanted;
  ASSERT_GT(previous_wanted, 0u);

  const std::vector<std::uint32_t> order = SortedOrder(table);
  const std::string bytes = FormatNameMap(table, order, 8);
  std::vector<std::string> current_names;
  std::size_t previous = 0;
  EXPECT_EQ(ForEachNameRecord(bytes,
                              [&](const NameRecord& record) {
                                if (record.Previous) {
                                  ++previous;
                                  return;
                                }
                                EXPECT_EQ(previous, 0u) << "a current record after a previous one";
                                current_names.emplace_back(record.RealName);
                              }),
            NameMapKind::kVersion2);
  EXPECT_EQ(previous, previous_wanted);
  ASSERT_EQ(current_names.size(), table.size());
  for (std::size_t k = 0; k < order.size(); ++k) EXPECT_EQ(current_names[k], table[order[k]].RealName) << k;
  EXPECT_EQ(bytes.back(), 'E');
}

}  // namespace
}  // namespace kaldrex
