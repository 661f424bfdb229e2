// The carry-over on several threads against one: stored lists long enough
// for every thread to take part, with each way a line finds its owner or
// none, and the lines an entry owns or would share far apart in the list.

#include "catalogue/carry_over.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "catalogue/list_file.h"
#include "catalogue/name_map.h"
#include "platform/cancel_token.h"
#include "support/plain_list_file.h"

namespace kaldrex {
namespace {

// Lines of 80 bytes in more than eight blocks of the 2048 lines that one
// thread takes at a time: eight threads all take some.
constexpr int kFiles = 12000;
constexpr std::size_t kParallelListBytes = 8 * 2048 * 80;

enum class Records { kNone, kVersion1, kVersion2, kVersion2CutShort };

std::string Stem(char letter, int number) { return letter + std::to_string(number); }

// File number as the scan has it (Name with ".WK1") and as a names file or
// a list line holds it (the stem alone).
WorksheetEntry File(int number, char letter = 'F') {
  WorksheetEntry entry;
  entry.Name = Stem(letter, number);
  entry.RealName = "file " + std::to_string(number) + ".wk1";
  entry.Date = "01-02-91";
  entry.Size = 100 + number;
  entry.IsNew = true;
  return entry;
}

std::string LineOf(WorksheetEntry entry, std::string description) {
  entry.Description = std::move(description);
  return FormatEntryLine(entry);
}

// The same line with its description in UTF-8, as an editor saves it: one
// character in two bytes, the line a byte longer.
std::string Utf8LineOf(const WorksheetEntry& entry, int number) {
  std::string line = LineOf(entry, "caf# " + std::to_string(number));
  line.replace(line.find('#'), 1, "\xC3\xA9");
  return line;
}

struct Fixture {
  std::string List;
  std::string Names;
  std::vector<WorksheetEntry> Scan;
};

Fixture MakeFixture(Records records) {
  std::mt19937 random(20240815);
  std::vector<std::string> lines;        // in list order, shuffled below
  std::vector<std::string> later_lines;  // after all of those
  std::vector<WorksheetEntry> recorded;  // the files as the names file tells them
  for (int number = 0; number < kFiles; ++number) {
    WorksheetEntry file = File(number);
    // Renamed since: the names file and the list know it by another stem.
    WorksheetEntry old = number % 13 == 0 ? File(number, 'R') : file;
    lines.push_back(number % 31 == 0 ? Utf8LineOf(old, number) : LineOf(old, "d " + std::to_string(number)));
    // A second line of it near the end: the last one counts.
    if (number % 7 == 0) later_lines.push_back(LineOf(old, "again " + std::to_string(number)));
    // A size edited by hand: no record vouches for it.
    if (number % 11 == 0) {
      WorksheetEntry edited = old;
      edited.Size += 1;
      lines.push_back(LineOf(edited, "edited " + std::to_string(number)));
    }
    // Lines of its key that it owns, or would share, at both ends: the
    // first shared one counts.
    if (number % 17 == 0) {
      lines.push_back(LineOf(file, "other " + std::to_string(number)));
      later_lines.push_back(LineOf(file, "other again " + std::to_string(number)));
    }
    // An 'N' record: the line of its key with this description is not its own.
    if (number % 19 == 0) {
      const std::string shared = LineOf(file, "shared " + std::to_string(number));
      old.LineShared = true;
      old.SharedDescription = DescriptionHash(shared);
      lines.push_back(shared);
    }
    // A previous record, for a line under a stem it no longer has.
    if (number % 23 == 0) {
      old.TakenLine = KeyOfEntry(Stem('P', number), old);
      lines.push_back(LineOf(File(number, 'P'), "previous " + std::to_string(number)));
    }
    // A previous record that claims the line of the file before it too:
    // that line is neither's.
    if (number % 29 == 1) old.TakenLine = KeyOfEntry(Stem('F', number - 1), File(number - 1));
    recorded.push_back(old);
  }
  // Worksheets gone, some named twice, and lines that name none.
  for (int gone = 0; gone < 400; ++gone) {
    lines.push_back(LineOf(File(gone, 'G'), "gone"));
    if (gone % 3 == 0) later_lines.push_back(LineOf(File(gone, 'G'), "gone again"));
  }
  for (int junk = 0; junk < 200; ++junk) lines.insert(lines.end(), {"lower case", "", "   indented"});
  std::shuffle(lines.begin(), lines.end(), random);
  lines.insert(lines.end(), later_lines.begin(), later_lines.end());

  Fixture fixture;
  // Mostly CR LF; some lines end in a line feed or a carriage return alone.
  for (std::size_t at = 0; at < lines.size(); ++at) {
    const bool plain = !lines[at].empty() && lines[at].front() != ' ' && lines[at].front() != 'l';
    fixture.List += lines[at] + (plain && at % 5 == 0 ? "\n" : plain && at % 9 == 0 ? "\r" : "\r\n");
  }
  fixture.List += "/dir\r\n01-02-03\r\n";

  if (records == Records::kVersion1) {
    fixture.Names = "KALDREX names 1\n";
    for (const WorksheetEntry& file : recorded) fixture.Names += file.Name + '\0' + file.RealName + '\0';
  } else if (records != Records::kNone) {
    fixture.Names = FormatNameMap(recorded);
    // Cut short: the files past the cut go by name.
    if (records == Records::kVersion2CutShort) fixture.Names.resize(fixture.Names.size() * 2 / 3);
  }
  for (int number = 0; number < kFiles; ++number) {
    WorksheetEntry file = File(number);
    file.Name += ".WK1";
    file.NameKept = number % 2 == 0;
    fixture.Scan.push_back(file);
  }
  std::shuffle(fixture.Scan.begin(), fixture.Scan.end(), random);
  return fixture;
}

// The entry of file number in a scan.
const WorksheetEntry& EntryOf(const std::vector<WorksheetEntry>& scan, int number) {
  const std::string name = Stem('F', number) + ".WK1";
  return *std::find_if(scan.begin(), scan.end(), [&](const WorksheetEntry& entry) { return entry.Name == name; });
}

TEST(CarryOverOnThreads, EveryThreadCountGivesWhatOneGives) {
  for (const Records records : {Records::kNone, Records::kVersion1, Records::kVersion2, Records::kVersion2CutShort}) {
    const Fixture fixture = MakeFixture(records);
    ASSERT_GT(fixture.List.size(), kParallelListBytes);
    const NameLookup lookup = LookUpNames(fixture.Names, fixture.Scan);
    for (const CarryOverUse use : {CarryOverUse::kDescriptions, CarryOverUse::kOwnersOnly}) {
      const std::string what =
          "records " + std::to_string(static_cast<int>(records)) + ", use " + std::to_string(static_cast<int>(use));
      std::vector<WorksheetEntry> alone = fixture.Scan;
      const CarryOverCounts alone_counts =
          CarryOverDescriptions(fixture.List, alone, fixture.Names, lookup, use, nullptr, 1);
      for (const unsigned threads : {2u, 3u, 8u}) {
        std::vector<WorksheetEntry> shared = fixture.Scan;
        const CarryOverCounts counts =
            CarryOverDescriptions(fixture.List, shared, fixture.Names, lookup, use, nullptr, threads);
        EXPECT_EQ(counts.Kept, alone_counts.Kept) << what << ", " << threads << " threads";
        EXPECT_EQ(counts.Dropped, alone_counts.Dropped) << what << ", " << threads << " threads";
        for (std::size_t at = 0; at < alone.size(); ++at)
          ASSERT_EQ(shared[at], alone[at]) << what << ", " << threads << " threads, " << alone[at].Name;
      }
      if (use == CarryOverUse::kOwnersOnly) continue;
      // What one thread gives is the carry-over's: the lines that count are
      // far apart, in blocks of their own.
      EXPECT_GT(alone_counts.Kept, 0u) << what;
      EXPECT_GE(alone_counts.Dropped, 400u) << what;
      const auto shares = [&](const WorksheetEntry& entry) { return entry.LineShared; };
      EXPECT_EQ(std::any_of(alone.begin(), alone.end(), shares), records != Records::kNone) << what;
      if (records == Records::kNone) {
        EXPECT_EQ(EntryOf(alone, 7).Description, DescriptionColumns(LineOf(File(7), "again 7"))) << what;
        EXPECT_EQ(EntryOf(alone, 17).Description, DescriptionColumns(LineOf(File(17), "other again 17"))) << what;
        // Read as UTF-8 and taken in CP437.
        EXPECT_EQ(EntryOf(alone, 62).Description, DescriptionColumns(LineOf(File(62), "caf\x82 62"))) << what;
      }
      if (records == Records::kVersion1) {
        // Its name not kept, file 17 owns no line and would share those of
        // its key: the first of them in the list counts.
        const std::string own = LineOf(File(17), "d 17");
        const std::string other = LineOf(File(17), "other 17");
        const std::string& first = fixture.List.find(own) < fixture.List.find(other) ? own : other;
        EXPECT_TRUE(EntryOf(alone, 17).IsNew) << what;
        EXPECT_EQ(EntryOf(alone, 17).SharedDescription, DescriptionHash(first)) << what;
      }
      if (records == Records::kVersion2) {
        EXPECT_EQ(EntryOf(alone, 26).Description, DescriptionColumns(LineOf(File(26, 'R'), "d 26"))) << what;
        EXPECT_EQ(EntryOf(alone, 19).SharedDescription, DescriptionHash(LineOf(File(19), "shared 19"))) << what;
        EXPECT_TRUE(EntryOf(alone, 29).IsNew) << what << ": its line is claimed by file 30 too";
      }
    }
  }
}

// The names file may go before a description is written: what the
// carry-over gives is the same when it is gone by then.
TEST(CarryOverOnThreads, TheNamesFileMayGoBeforeTheEntriesAreWritten) {
  const Fixture fixture = MakeFixture(Records::kVersion2);
  for (const unsigned threads : {1u, 8u}) {
    std::vector<WorksheetEntry> kept_names = fixture.Scan;
    const NameLookup kept_lookup = LookUpNames(fixture.Names, kept_names);
    const CarryOverCounts expected = CarryOverDescriptions(fixture.List, kept_names, fixture.Names, kept_lookup,
                                                           CarryOverUse::kDescriptions, nullptr, threads);

    std::vector<WorksheetEntry> scan = fixture.Scan;
    std::string names = fixture.Names;
    NameLookup lookup = LookUpNames(names, scan);
    int calls = 0;
    const CarryOverCounts counts =
        CarryOverDescriptions(fixture.List, scan, names, lookup, CarryOverUse::kDescriptions, nullptr, threads, [&] {
          ++calls;
          EXPECT_TRUE(std::none_of(scan.begin(), scan.end(), [](const WorksheetEntry& entry) {
            return !entry.Description.empty() || entry.TakenLine.Length > 0 || entry.LineShared;
          })) << "written before the names file was let go";
          // Gone, as the update lets it go: a later look would find other bytes.
          std::fill(names.begin(), names.end(), 'X');
          lookup = {};
        });
    EXPECT_EQ(calls, 1) << threads;
    EXPECT_EQ(counts.Kept, expected.Kept) << threads;
    EXPECT_EQ(counts.Dropped, expected.Dropped) << threads;
    EXPECT_EQ(scan, kept_names) << threads;
  }
}

TEST(CarryOverOnThreads, ACancelOnAnyThreadIsThrownOnTheCallingOne) {
  const Fixture fixture = MakeFixture(Records::kVersion2);
  const NameLookup lookup = LookUpNames(fixture.Names, fixture.Scan);
  CancelToken cancel;
  cancel.Request();
  for (const unsigned threads : {1u, 8u}) {
    std::vector<WorksheetEntry> scan = fixture.Scan;
    EXPECT_THROW(
        CarryOverDescriptions(fixture.List, scan, fixture.Names, lookup, CarryOverUse::kDescriptions, &cancel, threads),
        Cancelled)
        << threads << " threads";
  }
}

}  // namespace
}  // namespace kaldrex
