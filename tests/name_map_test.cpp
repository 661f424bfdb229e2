/*
 * Writes names files with FormatNameMap, reads them back with LookUpNames against a scan, and
 * checks what each scanned file is given. The lookup holds a pair of records for each scan entry,
 * in scan order: Current, with the stem the file is catalogued under, and Previous, with the key
 * put in TakenLine. Records have to be read with the bytes they came from, so the same bytes go on
 * to CurrentStems, RecordKey and RecordVouches. Cut files, other forms and several threads follow.
 */
#include "catalogue/name_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalogue/list_file.h"
#include "support/plain_list_file.h"

namespace kaldrex {
namespace {

// Scan entries leave name empty, since their stem has to come from the names file, found by real
// name. The date is fixed, so keys made from these entries differ by stem or size alone.
WorksheetEntry File(std::string real_name, std::string name = {}, std::int64_t size = 100) {
  WorksheetEntry entry;
  entry.RealName = std::move(real_name);
  entry.Name = std::move(name);
  entry.Date = "03-04-91";
  entry.Size = size;
  return entry;
}

TEST(NameMap, GivesEachFileItsRecordsOfBothGenerations) {
  // Any byte but NUL can be in a real name.
  const std::string odd = "line\nbreak\ttab \xFF.wk1";
  // The nine digits of 123456789 are one more than the eight size columns hold, so the key must
  // agree with the line as printed, not with the bare number.
  std::vector<WorksheetEntry> written = {File("budget.wk1", "BUDGET", 123456789), File(odd, "LINEB~3A"),
                                         File("gone.wk1", "GONE")};
  written[0].TakenLine = KeyOfEntry("OLDNAME", File("x", "", 5));
  written[1].LineShared = true;
  const std::string bytes = FormatNameMap(written);
  const std::vector<WorksheetEntry> scan = {File("new.wk1"), File(odd), File("budget.wk1")};
  const NameLookup lookup = LookUpNames(bytes, scan);
  EXPECT_EQ(lookup.Kind, NameMapKind::kVersion2);
  EXPECT_TRUE(lookup.Whole);
  EXPECT_EQ(CurrentStems(bytes, lookup), (std::vector<std::string_view>{"", "LINEB~3A", "BUDGET"}));
  EXPECT_FALSE(lookup.Records[0].Any());

  // The current record holds the columns the list line gets.
  const std::string line = FormatEntryLine(written[0]);
  // Columns 62 to 69 are the date and 70 to 77 the size. The length 7 keeps the NUL after the six
  // letters of BUDGET, which a plain literal would lose.
  EXPECT_EQ(RecordKey(bytes, lookup.Records[2].Current), std::string("BUDGET\0", 7) + line.substr(62, 16));
  EXPECT_EQ(RecordKey(bytes, lookup.Records[2].Current), KeyOfLine(line).View());
  EXPECT_TRUE(RecordVouches(bytes, lookup.Records[2].Current));
  EXPECT_EQ(RecordKey(bytes, lookup.Records[2].Previous), written[0].TakenLine.View());
  EXPECT_TRUE(RecordVouches(bytes, lookup.Records[2].Previous));
  EXPECT_FALSE(RecordVouches(bytes, lookup.Records[1].Current)) << "the list held another file's line like its own";
  EXPECT_EQ(lookup.Records[1].Previous, kNoRecord);
}

TEST(NameMap, ALineIsKnownByItsStemDateAndSizeColumnsAlone) {
  const WorksheetEntry entry = File("budget.wk1", "BUDGET", 100'000'000);
  const std::string line = FormatEntryLine(entry);
  const LineKey key = KeyOfEntry("BUDGET", entry);
  EXPECT_EQ(KeyOfLine(line), key);
  std::string edited = line;
  edited.replace(9, 50, std::string(50, '#'));
  EXPECT_EQ(KeyOfLine(edited), key) << "a new description";
  // These are the first and last columns of the date (62, 69) and of the size (70, 77), so a key
  // that starts or ends one column off is caught.
  for (const std::size_t column : {62u, 69u, 70u, 77u}) {
    edited = line;
    edited[column] = '7';
    EXPECT_NE(KeyOfLine(edited), key) << column;
  }
  // A line cut short reads as blank-filled.
  EXPECT_EQ(KeyOfLine(line.substr(0, 70)), KeyOfLine(line.substr(0, 70) + std::string(8, ' ')));
}

TEST(NameMap, TheEndMarkerTellsAWholeFileFromOneCutAnywhere) {
  std::vector<WorksheetEntry> written = {File("a.wk1", "A"), File("b.wk1", "B"), File("c.wk1", "C")};
  written[1].TakenLine = KeyOfEntry("OLD", written[1]);
  const std::string whole = FormatNameMap(written);
  const std::vector<WorksheetEntry> scan = {File("a.wk1"), File("b.wk1"), File("c.wk1")};
  EXPECT_TRUE(LookUpNames(whole, scan).Whole);
  EXPECT_FALSE(LookUpNames(whole + "E", scan).Whole) << "bytes after the end";
  const std::string header = "KALDREX names 2\n";
  for (std::size_t length = 0; length < whole.size(); ++length) {
    const std::string cut = whole.substr(0, length);
    const NameLookup lookup = LookUpNames(cut, scan);
    // The header is 16 bytes: a cut of 15 is no names file at all, while one of exactly 16 is a
    // version 2 file without records or end marker.
    if (length < header.size()) {
      EXPECT_EQ(lookup.Kind, NameMapKind::kNone) << length;
      continue;
    }
    ASSERT_EQ(lookup.Kind, NameMapKind::kVersion2) << length;
    EXPECT_FALSE(lookup.Whole) << length;
    // Exactly the records that are whole in it count.
    const std::vector<std::string_view> stems = CurrentStems(cut, lookup);
    for (std::size_t at = 0; at < scan.size(); ++at) {
      // A record ends with its real name and a NUL, so a cut at exactly record_end still holds it.
      // The first match is the current record.
      const std::size_t record_end = whole.find(scan[at].RealName + '\0') + scan[at].RealName.size() + 1;
      EXPECT_EQ(stems[at].empty(), length < record_end) << length << " " << at;
    }
    // The last match is the previous record of b.wk1; 6 is the five characters of its name and the
    // NUL.
    const std::size_t previous_end = whole.rfind(std::string("b.wk1") + '\0') + 6;
    EXPECT_EQ(lookup.Records[1].Previous == kNoRecord, length < previous_end) << length;
  }
}

TEST(NameMap, BytesOfOtherFormsAndTheFirstVersion) {
  using namespace std::string_literals;
  const std::vector<WorksheetEntry> scan = {File("a.wk1"), File("b.wk1")};
  struct Case {
    std::string Bytes;
    NameMapKind Kind;
    bool Whole;
    std::vector<std::string_view> Stems;
  };
  // Version 1 is pairs of stem and real name, each ended by a NUL. Without the s suffix the string
  // would stop at the first NUL.
  const std::string version1 = "KALDREX names 1\nA\0a.wk1\0B1\0b.wk1\0B2\0b.wk1\0"s;
  // Without its last NUL the version 1 file is no longer whole, yet b.wk1 keeps B1 from its first
  // record. An empty stem gives b.wk1 nothing, even with a good record after it. In version 2, E
  // straight after the header makes a whole file of no records.
  const Case cases[] = {
      {"", NameMapKind::kNone, false, {"", ""}},
      {"A\0a.wk1\0"s, NameMapKind::kNone, false, {"", ""}},
      {"KALDREX names 3\nCA\0"s, NameMapKind::kNone, false, {"", ""}},
      {version1, NameMapKind::kVersion1, true, {"A", "B1"}},  // the first record of a file counts
      {version1.substr(0, version1.size() - 1), NameMapKind::kVersion1, false, {"A", "B1"}},
      {"KALDREX names 1\n", NameMapKind::kVersion1, false, {"", ""}},
      {"KALDREX names 1\nA\0a.wk1\0\0b.wk1\0B\0b.wk1\0"s, NameMapKind::kVersion1, false, {"A", ""}},
      {"KALDREX names 1\n" + std::string(1000, '\0'), NameMapKind::kVersion1, false, {"", ""}},
      {"KALDREX names 2\n" + std::string(1000, '\0'), NameMapKind::kVersion2, false, {"", ""}},
      {"KALDREX names 2\nX", NameMapKind::kVersion2, false, {"", ""}},
      {"KALDREX names 2\nE", NameMapKind::kVersion2, true, {"", ""}},
  };
  for (const Case& c : cases) {
    const NameLookup lookup = LookUpNames(c.Bytes, scan);
    EXPECT_EQ(lookup.Kind, c.Kind) << ::testing::PrintToString(c.Bytes);
    EXPECT_EQ(lookup.Whole, c.Whole) << ::testing::PrintToString(c.Bytes);
    EXPECT_EQ(CurrentStems(c.Bytes, lookup), c.Stems) << ::testing::PrintToString(c.Bytes);
  }
}

TEST(NameMap, ALongFileGivesTheSameRecordsOnManyThreads) {
  // Enough records for several threads: files named twice in a generation
  // (the first record counts, however the records are shared out), gone
  // files, new files, and a last record cut short.
  std::vector<WorksheetEntry> written;
  std::vector<WorksheetEntry> scan;
  for (int i = 0; i < 40000; ++i) {
    const std::string real = "sheet " + std::to_string(i) + ".wk1";
    written.push_back(File(real, "S" + std::to_string(i), i));
    // The taken line goes on the S record here and on the T record below, so sheet 3 has just P3,
    // sheet 7 just Q7, and sheet 21 both, P21 first.
    if (i % 3 == 0) written.back().TakenLine = KeyOfEntry("P" + std::to_string(i), written.back());
    if (i % 7 == 0) {
      written.push_back(File(real, "T" + std::to_string(i)));
      written.back().TakenLine = KeyOfEntry("Q" + std::to_string(i), written.back());
    }
    if (i % 5 != 0) scan.push_back(File(real));
    if (i % 11 == 0) scan.push_back(File("new " + std::to_string(i) + ".wk1"));
  }
  // CX and a NUL begin a current record that breaks off after its stem, behind the end marker, so
  // Whole must be false.
  const std::string bytes = FormatNameMap(written) + std::string("CX\0", 3);
  const NameLookup alone = LookUpNames(bytes, scan, 1);
  const std::vector<std::string_view> stems = CurrentStems(bytes, alone);
  EXPECT_FALSE(alone.Whole);
  // Sheets 0 and 5 are not scanned but new 0 is, which puts sheet 7 at index 6.
  EXPECT_EQ(stems[0], "") << "new 0";
  EXPECT_EQ(stems[1], "S1");
  EXPECT_EQ(stems[6], "S7") << "its first record";
  EXPECT_EQ(RecordStem(bytes, alone.Records[6].Previous), "Q7") << "sheet 7's only previous record";
  const auto sheet_21 = std::find_if(scan.begin(), scan.end(),
                                     [](const WorksheetEntry& entry) { return entry.RealName == "sheet 21.wk1"; });
  EXPECT_EQ(RecordStem(bytes, alone.Records[static_cast<std::size_t>(sheet_21 - scan.begin())].Previous), "P21")
      << "its first previous record";
  EXPECT_EQ(stems[10], "") << "new 11";
  for (const unsigned threads : {2u, 8u, 16u}) {
    const NameLookup shared = LookUpNames(bytes, scan, threads);
    ASSERT_EQ(shared.Records.size(), alone.Records.size());
    for (std::size_t at = 0; at < scan.size(); ++at) {
      ASSERT_EQ(shared.Records[at].Current, alone.Records[at].Current) << threads << " " << at;
      ASSERT_EQ(shared.Records[at].Previous, alone.Records[at].Previous) << threads << " " << at;
    }
    EXPECT_EQ(CurrentStems(bytes, shared, threads), stems) << threads;
  }
}

}  // namespace
}  // namespace kaldrex
