/*
 * Carries descriptions from a stored list file into a fresh scan, strips extensions and sorts, and
 * holds the results against hand-worked tables and slow models. Stored tables pass through
 * FormatListFile as text, so the tests see what survives that format. Stored entries are named by
 * stem and scanned ones with an extension; parsing the list puts the extension back, which lets
 * the two match. The carry-over decides by name, by kept names, or by a names file and the lookup
 * made from it beforehand. The last test runs random tables through the real functions and the
 * models, each on its own copy.
 */
#include "catalogue/carry_over.h"
#include "catalogue/sort_entries.h"
#include "catalogue/strip_extensions.h"

#include "catalogue/list_file.h"
#include "catalogue/name_map.h"
#include "catalogue/short_names.h"
#include "support/plain_list_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace kaldrex {

namespace {

// Leaves the name as given, so one helper makes both stored entries ("B") and scanned ones
// ("B.WK1"). New is the default, so a cleared flag after a carry-over shows that a line was taken.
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

// The list file of stored entries named by stems.
std::string ListOf(const std::vector<WorksheetEntry>& stored) { return FormatListFile(stored, "/dir", "01-02-03"); }

// A description comes back from the list filled with blanks to 50 characters, so "stored B" is
// expected with 42 blanks after it.
std::string Padded(std::string description) {
  description.resize(50, ' ');
  return description;
}

// Plain models: every pair compared, on the entries as the list file gives them back.
CarryOverCounts AllPairsCarryOver(const std::string& list, std::vector<WorksheetEntry>& scan, CarryOverMatch match) {
  // Sets, so that a name stored on several lines counts as one worksheet in Dropped.
  std::set<std::string> stored_names, taken_names;
  // Marked by position rather than counted at the match: two stored lines of one name would
  // otherwise count the same file twice in Kept.
  std::vector<bool> took(scan.size(), false);
  for (const WorksheetEntry& old_entry : ParseListFile(list)) {
    // Relies on parsed names ending in four characters such as ".WK1": "B.WK1" gives the stem "B".
    const std::string stem = old_entry.Name.substr(0, old_entry.Name.size() - 4);
    // Skipped before the name is noted, so that a line naming no worksheet cannot raise Dropped.
    if (!IsCatalogueStem(stem)) continue;
    stored_names.insert(old_entry.Name);
    for (std::size_t i = 0; i < scan.size(); ++i) {
      if (old_entry.Name != scan[i].Name) continue;
      if (match == CarryOverMatch::kKeptNames && !scan[i].NameKept) {
        // Its new line would look like one it does not own.
        if (!scan[i].LineShared && KeyOfEntry(stem, scan[i]) == KeyOfEntry(stem, old_entry)) {
          // The first stored line that matches sets the mark and the hash; later lines of the same
          // name find the mark set and leave both alone.
          scan[i].LineShared = true;
          scan[i].SharedDescription = DescriptionHash(FormatEntryLine(old_entry));
        }
        // The name stays out of taken_names here, so a line whose name passed to another file
        // counts as dropped unless some entry takes it.
        continue;
      }
      // Each matching line overwrites the one before, so the last of several lines with one name
      // wins.
      scan[i].Description = old_entry.Description;
      // The key is built from the stored line's columns, not the scanned file's, which may have
      // changed since the list was written.
      scan[i].TakenLine = KeyOfEntry(stem, old_entry);
      took[i] = true;
      taken_names.insert(old_entry.Name);
    }
  }
  CarryOverCounts counts;
  for (std::size_t i = 0; i < scan.size(); ++i) {
    if (!took[i]) continue;
    // Entries that took nothing keep the flag they came with, whether set or cleared.
    scan[i].IsNew = false;
    ++counts.Kept;
  }
  // Cannot wrap below zero, since a name enters taken_names only after it entered stored_names.
  // Five names stored and three taken give 2.
  counts.Dropped = stored_names.size() - taken_names.size();
  return counts;
}

// Bytes compare as unsigned, so 0x80 comes after "Z"; as signed chars it could be negative and
// come first. Where one name is the start of the other, the longer is greater: "A1" after "A".
// Lengths come from size(), so a NUL counts like any other byte.
bool ByteGreater(const std::string& a, const std::string& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x > y;
  }
  return a.size() > b.size();
}

// Exchanges neighbours until a pass makes no exchange. The comparison is strict, which keeps equal
// names in their order and also lets the loop end: exchanging equals would go on for ever. Writing
// i + 1 < size() instead of i < size() - 1 keeps an empty table from wrapping.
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
  const std::string list = ListOf({Named("A", "stored A  "), Named("B", "stored B"), Named("C", "stored C"),
                                   Named("ABCDEFGH", "eight"), Named("GONE~1F", "alias gone")});
  // C comes in already not new, D has a description but no stored line and must keep it, and b.wk1
  // differs from the stored B in case alone and must take nothing.
  std::vector<WorksheetEntry> scan = {Named("B.WK1"), Named("C.WK1", "", false), Named("D.WK1", "left"),
                                      Named("ABCDEFGH.WK1"), Named("b.wk1")};
  const CarryOverCounts counts = CarryOverDescriptions(list, scan, CarryOverMatch::kByName);
  std::vector<WorksheetEntry> expected = {Named("B.WK1", Padded("stored B"), false),
                                          Named("C.WK1", Padded("stored C"), false), Named("D.WK1", "left", true),
                                          Named("ABCDEFGH.WK1", Padded("eight"), false), Named("b.wk1", "", true)};
  // The positions that find a stored line. Their expected key is made from a bare stem without a
  // description, so this also requires that the description plays no part in the key. The other
  // two entries keep the TakenLine they started with.
  for (const std::size_t at : {0u, 1u, 3u}) {
    const std::string stem = expected[at].Name.substr(0, expected[at].Name.find('.'));
    expected[at].TakenLine = KeyOfEntry(stem, Named(stem));
  }
  EXPECT_EQ(scan, expected);
  EXPECT_EQ(counts.Kept, 3u);
  EXPECT_EQ(counts.Dropped, 2u);  // A and GONE~1F

  // Both lines of X match the one file: the later description stays, and nothing is dropped
  // because the name was taken.
  std::vector<WorksheetEntry> twice = {Named("X.WK1")};
  EXPECT_EQ(
      CarryOverDescriptions(ListOf({Named("X", "first"), Named("X", "later")}), twice, CarryOverMatch::kByName).Dropped,
      0u);
  EXPECT_EQ(twice[0].Description, Padded("later"));
}

// Both names match a stored line, but MONTH~09.WK1 is not marked as kept. It stays new and its
// line counts as dropped, although a match by name alone would have handed it "hand edited".
TEST(CarryOverDescriptions, UnderKeptNamesOnlyTheFileThatHadTheNameTakesIt) {
  const std::string list = ListOf({Named("MONTH~09", "hand edited"), Named("PLAIN", "plain one")});
  std::vector<WorksheetEntry> scan = {Named("MONTH~09.WK1"), Named("PLAIN.WK1")};
  scan[1].NameKept = true;  // the file that had it; the alias went to a new file
  const CarryOverCounts counts = CarryOverDescriptions(list, scan, CarryOverMatch::kKeptNames);
  EXPECT_TRUE(scan[0].IsNew);
  EXPECT_EQ(scan[0].Description, "");
  EXPECT_FALSE(scan[1].IsNew);
  EXPECT_EQ(scan[1].Description, Padded("plain one"));
  EXPECT_EQ(counts.Kept, 1u);
  EXPECT_EQ(counts.Dropped, 1u);  // the worksheet that was MONTH~09 is gone
}

TEST(CarryOverDescriptions, LinesThatNameNoWorksheetAreNotCounted) {
  // Bare line feeds, NULs, lower case and blanks never name a catalogued
  // worksheet; a name stored twice is one worksheet gone.
  const std::string junk = std::string("\n\n\n") + std::string(40, '\0') + "\nlower   x\n   indented\n";
  // The junk stands before the real list, so parsing must get past it and still find the lines
  // below. OLD, stored twice and absent from the scan, gives the single drop.
  const std::string list =
      junk + FormatListFile({Named("OLD", "o"), Named("OLD", "o2"), Named("KEEP", "k")}, "/d", "x");
  std::vector<WorksheetEntry> scan = {Named("KEEP.WK1")};
  const CarryOverCounts counts = CarryOverDescriptions(list, scan, CarryOverMatch::kByName);
  EXPECT_EQ(counts.Kept, 1u);
  EXPECT_EQ(counts.Dropped, 1u);
}

// A file as a names file records it and as a list line shows it: stem, real
// name, and the columns, which differ by size alone here.
WorksheetEntry Recorded(std::string stem, std::string real_name, std::int64_t size) {
  WorksheetEntry entry = Named(std::move(stem));
  entry.RealName = std::move(real_name);
  entry.Date = "01-02-91";
  entry.Size = size;
  return entry;
}

TEST(CarryOverDescriptions, ALineGoesToTheFileItsRecordsVouchFor) {
  // The scan: a.wk1 catalogued as A (whatever stem it had), b.wk1 as B, and
  // new.wk1, new, as GONE, the name of a file that went.
  struct Case {
    const char* What;
    std::vector<WorksheetEntry> Records;    // what the names file says, as FormatNameMap writes it
    std::vector<WorksheetEntry> Lines;      // the stored list
    bool Cut = false;                       // the names file lacks its end marker
    std::vector<std::string> Descriptions;  // each scanned file gets: a.wk1, b.wk1, new.wk1
    std::size_t Dropped = 0;
    bool NewShared = false;  // new.wk1's line would look like a stored line nobody owns
  };
  // A record whose file took its description from an earlier line, under another stem or size. In
  // taken(Recorded("A", "a.wk1", 5), "X", 1) the file is now A with size 5, but the line it owns
  // is X with size 1.
  const auto taken = [](WorksheetEntry entry, std::string stem, std::int64_t size) {
    entry.TakenLine = KeyOfEntry(stem, Recorded(stem, "", size));
    return entry;
  };
  // A record that must not vouch for the line of its key with description.
  const auto shared = [](WorksheetEntry entry, std::string description) {
    // The hash covers a whole formatted line, description included, so the line is built as the
    // list would show it, under the stem without extension. A name with no dot is used whole,
    // since find then gives npos. Any other description under the same key gives a different line.
    WorksheetEntry line = entry;
    line.Name = entry.Name.substr(0, entry.Name.find('.'));
    line.Description = std::move(description);
    entry.LineShared = true;
    entry.SharedDescription = DescriptionHash(FormatEntryLine(line));
    return entry;
  };
  // The real name stays empty, as the list line does not supply one; ownership has to come from
  // the records.
  const auto line = [](std::string stem, std::string description, std::int64_t size) {
    WorksheetEntry entry = Recorded(std::move(stem), "", size);
    entry.Description = std::move(description);
    return entry;
  };
  // Records are tied to scanned files by real name, so OLDA's record serves a.wk1 though the scan
  // calls it A. With two claims on line A of size 1, one current and one taken, neither file gets
  // it and it is not counted as dropped. GONE of size 3 has a sole owner, gone.wk1, absent from
  // the scan: that is a drop, and new.wk1 with the same stem and size is marked as sharing the
  // line.
  const Case cases[] = {
      {"current records, a stem no longer held",
       {Recorded("OLDA", "a.wk1", 1), Recorded("B", "b.wk1", 2)},
       {line("OLDA", "hand edit", 1), line("B", "b's", 2)},
       false,
       {"hand edit", "b's", ""}},
      {"previous records: the list the names file was written beside",
       {taken(Recorded("A", "a.wk1", 5), "X", 1), taken(Recorded("B", "b.wk1", 6), "A", 2)},
       {line("X", "a's", 1), line("A", "b's", 2)},
       false,
       {"a's", "b's", ""}},
      {"two owners for one line: neither, and both only in doubt",
       {Recorded("A", "a.wk1", 1), taken(Recorded("B", "b.wk1", 2), "A", 1)},
       {line("A", "whose?", 1)},
       false,
       {"", "", ""}},
      {"a current record that vouches not for the old line of its key",
       {shared(Recorded("A", "a.wk1", 1), "another file's")},
       {line("A", "another file's", 1)},
       false,
       {"", "", ""}},
      {"but for the line of its key with any other description: its own",
       {shared(Recorded("A", "a.wk1", 1), "another file's")},
       {line("A", "a's, by hand", 1)},
       false,
       {"a's, by hand", "", ""}},
      {"a hand-edited size column puts that line in doubt",
       {Recorded("A", "a.wk1", 1), Recorded("B", "b.wk1", 2)},
       {line("A", "a's", 10), line("B", "b's", 2)},
       false,
       {"", "b's", ""}},
      {"the line of a file gone is no other file's, even one of its name",
       {Recorded("GONE", "gone.wk1", 3)},
       {line("GONE", "gone's", 3)},
       false,
       {"", "", ""},
       1,
       true},
      {"a names file cut short: the files it has no record of go by name",
       {Recorded("A", "a.wk1", 1), Recorded("GONE", "gone.wk1", 3)},
       {line("A", "a's", 1), line("B", "b's", 2), line("GONE", "by name", 7)},
       true,
       {"a's", "b's", "by name"}},
  };
  for (const Case& c : cases) {
    std::string names = FormatNameMap(c.Records);
    // Losing the last byte is enough to spoil the end marker, while the records before it stay
    // whole.
    if (c.Cut) names.pop_back();
    // Sizes 1, 2 and 3 are what the cases play against: a line with the same stem and size has the
    // same key as the scanned file, while size 10 for A does not.
    std::vector<WorksheetEntry> scan = {Recorded("A.WK1", "a.wk1", 1), Recorded("B.WK1", "b.wk1", 2),
                                        Recorded("GONE.WK1", "new.wk1", 3)};
    // Made before the carry-over, which needs it, and used again below for the second table. That
    // table must therefore list the same files in the same order.
    const NameLookup lookup = LookUpNames(names, scan);
    const CarryOverCounts counts = CarryOverDescriptions(ListOf(c.Lines), scan, names, lookup);
    for (std::size_t at = 0; at < scan.size(); ++at) {
      const std::string& description = c.Descriptions[at];
      // An empty expectation means that no line was taken, so it is compared unpadded; a taken
      // description arrives filled to 50.
      EXPECT_EQ(scan[at].Description, description.empty() ? "" : Padded(description)) << c.What << ", " << at;
      EXPECT_EQ(scan[at].IsNew, description.empty()) << c.What << ", " << at;
    }
    EXPECT_EQ(counts.Dropped, c.Dropped) << c.What;
    EXPECT_EQ(scan[2].LineShared, c.NewShared) << c.What;

    // A complete update notes the same owners and takes nothing.
    std::vector<WorksheetEntry> complete = {Recorded("A.WK1", "a.wk1", 1), Recorded("B.WK1", "b.wk1", 2),
                                            Recorded("GONE.WK1", "new.wk1", 3)};
    EXPECT_EQ(CarryOverDescriptions(ListOf(c.Lines), complete, names, lookup, CarryOverUse::kOwnersOnly).Kept, 0u);
    for (std::size_t at = 0; at < scan.size(); ++at) {
      EXPECT_TRUE(complete[at].IsNew && complete[at].Description.empty()) << c.What << ", " << at;
      // Compared with the first run rather than with written-out keys, so the two uses must agree
      // on owners in each case.
      EXPECT_EQ(complete[at].TakenLine, scan[at].TakenLine) << c.What << ", " << at;
      EXPECT_EQ(complete[at].LineShared, scan[at].LineShared) << c.What << ", " << at;
    }
  }
}

TEST(StripExtensions, RemovesTheFirstDotAndThreeCharacters) {
  // "AB.C" has fewer than three characters after the dot and loses what there is; "A.WK1X" loses
  // ".WK1" and keeps the X behind it; a lone dot leaves an empty name.
  std::vector<WorksheetEntry> entries = {Named("BUDGET.WK1"), Named("NODOT"), Named("AB.C"),
                                         Named("A.WK1X"),     Named("."),     Named("")};
  StripExtensions(entries);
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"BUDGET", "NODOT", "AB", "AX", "", ""}));
}

TEST(SortEntries, UnsignedBytesAndShorterPrefixFirst) {
  // The literal is split after \x80 because a hex escape takes in as many hex digits as follow,
  // and A is one.
  std::vector<WorksheetEntry> entries = {Named("B"),
                                         Named("_X"),
                                         Named("A1"),
                                         Named("\x80"
                                               "A"),
                                         Named("A"),
                                         Named("9"),
                                         Named("Z")};
  SortEntries(entries);
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"9", "A", "A1", "B", "Z", "_X",
                                                      "\x80"
                                                      "A"}));

  // 250 names in exactly the wrong order. Numbers are filled with zeros to three digits, 7
  // becoming "W007", so that byte order is also number order.
  std::vector<WorksheetEntry> descending;
  for (int i = 250; i >= 1; --i)
    descending.push_back(Named("W" + std::string(3 - std::to_string(i).size(), '0') + std::to_string(i)));
  SortEntries(descending);
  for (int i = 1; i <= 250; ++i)
    ASSERT_EQ(descending[static_cast<std::size_t>(i - 1)].Name.substr(1), (i < 10    ? "00"
                                                                           : i < 100 ? "0"
                                                                                     : "") +
                                                                              std::to_string(i));
}

TEST(Maintenance, MatchesThePlainModelsOnRandomTables) {
  // A fixed seed lets a failing round be met again with the same toolchain. Another library may
  // draw different tables, since the standard leaves the distributions' method open, and the order
  // in which arguments are evaluated as well.
  std::mt19937 random(20240709);
  // Few characters, so that short names often collide between the tables, with bytes above 0x7F to
  // catch a signed comparison.
  const std::string alphabet = std::string("AB1_~") +
                               "\x80"
                               "\xFF"
                               "a";
  // Short names mostly; in some rounds names past eight bytes that share their
  // first eight, NUL bytes among them.
  bool long_names = false;
  auto random_name = [&] {
    // The length is given because the constructor would otherwise stop at the NUL and leave seven
    // characters.
    std::string name = long_names && random() % 2 == 0 ? std::string("ABCDEFG\0", 8) : "";
    const int length = std::uniform_int_distribution<int>(0, 3)(random);
    for (int i = 0; i < length; ++i)
      name += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
    // Gives names that differ by a trailing NUL alone, which a comparison ending at NUL would call
    // equal.
    if (long_names && random() % 4 == 0) name += '\0';
    return name;
  };
  // Sizes start at 0, so empty tables come up too. Tag and position make each description unique
  // within its table ("s0", "s1"), which shows in a failure which line was taken.
  auto random_table = [&](int max_size, char tag) {
    std::vector<WorksheetEntry> table;
    const int size = std::uniform_int_distribution<int>(0, max_size)(random);
    for (int i = 0; i < size; ++i) table.push_back(Named(random_name(), tag + std::to_string(i), random() % 2 == 0));
    return table;
  };
  for (int round = 0; round < 300; ++round) {
    // Rounds 2, 5, 8 and so on use long names, a third of the 300.
    long_names = round % 3 == 2;
    std::vector<WorksheetEntry> stored = random_table(40, 's');
    // Cutting to eight characters turns long names with the common start into one stem, so the
    // list then holds several lines of one name.
    for (WorksheetEntry& entry : stored) entry.Name = entry.Name.substr(0, 8);  // stems as the list holds them
    const std::string list = ListOf(stored);
    std::vector<WorksheetEntry> scan = random_table(40, 'n');
    std::set<std::string> seen;  // a scan's names are distinct
    // Keeps the first entry of each name. The set is captured by reference because the algorithm
    // may copy the predicate, and the copies must share what they have seen.
    std::erase_if(scan, [&seen](const WorksheetEntry& entry) { return !seen.insert(entry.Name).second; });
    for (WorksheetEntry& entry : scan) {
      entry.Name += ".WK1";
      entry.NameKept = random() % 2 == 0;
    }
    for (const CarryOverMatch match : {CarryOverMatch::kByName, CarryOverMatch::kKeptNames}) {
      // Fresh copies for each way of matching, so that flags and descriptions from one do not
      // reach the other, and scan stays untouched for the sort below.
      std::vector<WorksheetEntry> taken = scan;
      std::vector<WorksheetEntry> model = scan;
      const CarryOverCounts counts = CarryOverDescriptions(list, taken, match);
      const CarryOverCounts model_counts = AllPairsCarryOver(list, model, match);
      for (std::size_t i = 0; i < taken.size(); ++i)
        ASSERT_EQ(taken[i], model[i]) << "carry-over, round " << round << ": "
                                      << ::testing::PrintToString(taken[i].Name) << " "
                                      << ::testing::PrintToString(taken[i].Description) << " / "
                                      << ::testing::PrintToString(model[i].Description) << " kept "
                                      << taken[i].NameKept;
      EXPECT_EQ(counts.Kept, model_counts.Kept) << "kept, round " << round;
      EXPECT_EQ(counts.Dropped, model_counts.Dropped) << "dropped, round " << round;
    }
    // Takes off the ".WK1" added above. Each name received those four characters, so even an empty
    // stem cannot make the size wrap.
    for (WorksheetEntry& entry : scan) entry.Name.resize(entry.Name.size() - 4);
    std::vector<WorksheetEntry> model = scan;

    // Descriptions are distinct, so equal names show whether the order kept.
    SortEntries(scan);
    ExchangePassSort(model);
    ASSERT_EQ(scan, model) << "sort, round " << round;
  }
}

}  // namespace
}  // namespace kaldrex
