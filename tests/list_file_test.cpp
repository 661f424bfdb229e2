/*
 * Checks the list file from entries to bytes and back: fixed columns, the size field with its
 * units, the two trailer lines, and the file on disk. The format tests build entries with Entry,
 * turn them into bytes with FormatListFile, and then either split these with SplitOnCrLf or read
 * them back with ParseListFile, which holds writer and reader to the same columns. Names go in
 * without an extension and come back with .WK1. The disk tests work in a temporary current
 * directory and require a failed write to keep what was there before.
 */
#include "catalogue/list_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/posix_file_service.h"
#include "support/plain_list_file.h"
#include "support/temp_dir.h"

namespace kaldrex {
namespace {

using testing::ScopedCurrentDirectory;
using testing::TempDir;

// Fields not set here keep the defaults of WorksheetEntry.
WorksheetEntry Entry(std::string name, std::string description, std::string date, std::int64_t size) {
  WorksheetEntry entry;
  entry.Name = std::move(name);
  entry.Description = std::move(description);
  entry.Date = std::move(date);
  entry.Size = size;
  return entry;
}

// Splits at CR LF only and without the reader under test, so a lone CR or LF that the writer let
// through stays inside a line and spoils the comparison.
std::vector<std::string> SplitOnCrLf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", pos);
    if (end == std::string::npos) {
      // Without this mark, a file that lacks its final CR LF would give the same lines as a
      // complete one.
      lines.push_back(bytes.substr(pos) + "<no line end>");
      break;
    }
    lines.push_back(bytes.substr(pos, end - pos));
    // Steps over both bytes of the line end. After a final CR LF this is the size of the input, so
    // no empty last line is added.
    pos = end + 2;
  }
  return lines;
}

// The entry lines' bytes, split anywhere at a line start, give the lines
// the entry walk gives, whatever ends the lines.
TEST(ListFileLines, EntryLineBytesHoldTheEntryLinesAndSplitAtTheirStarts) {
  const std::vector<std::string> files = {"A\r\nB\r\nC\r\n/dir\r\n01-01-91\r\n",
                                          "A\nB\rC\r\n\n/dir\n01-01-91",
                                          "A\r\r\nB\n\r/dir\r01-01-91\r\n",
                                          "A\nB\n/dir\n01-01-91\n\x1A"
                                          "C\nD\n",
                                          "/dir\r\n01-01-91\r\n",
                                          "only\r\n",
                                          "",
                                          "A\r\n\r\nB\r\n/d\r\nx"};
  for (const std::string& file : files) {
    std::vector<std::string> expected;
    ForEachEntryLine(file, [&](std::string_view line) { expected.emplace_back(line); });
    const std::string_view entries = EntryLineBytes(file);
    // Runs up to and including the size, so the first or the second part may also be empty. Many
    // splits fall inside a line or between a CR and its LF, and ListLineStartFrom has to move
    // them: parting "A\r\nB" at 2 would give an empty line that the file doesn't have.
    for (std::size_t split = 0; split <= entries.size(); ++split) {
      const std::size_t start = ListLineStartFrom(entries, split);
      ASSERT_LE(start, entries.size());
      // From one byte past a line start, the search backwards must find that same start. At the
      // end of the bytes, start + 1 would lie outside them.
      if (start > 0 && start < entries.size()) {
        EXPECT_EQ(ListLineStartBefore(entries, start + 1), start);
      }
      std::vector<std::string> lines;
      // Both parts add to one vector in order, so a line that is lost, doubled or cut at the split
      // shows up against the undivided walk.
      for (const std::string_view part : {entries.substr(0, start), entries.substr(start)})
        ForEachListLine(part, kListLineLength, [&](std::string_view line) { lines.emplace_back(line); });
      EXPECT_EQ(lines, expected) << ::testing::PrintToString(file) << " split at " << split;
    }
  }
}

// Counted from 0, the name is at 0 to 7, the description at 9 to 58, the date at 62 to 69 and the
// size, right-aligned, at 70 to 77. The reading tests below rely on these offsets.
TEST(ListFileFormat, EntryLineColumns) {
  EXPECT_EQ(FormatEntryLine(Entry("BUDGET", "Budget 1991", "03-05-91", 12345)),
            "BUDGET  "
            " "
            "Budget 1991" +
                std::string(39, ' ') +
                "   "
                "03-05-91"
                "   12345");
  // Over-long fields are cut, short ones filled, so every line has 78 columns.
  const std::string long_line = FormatEntryLine(Entry("ABCDEFGHIJ", std::string(60, 'd'), "03-05-1991", 1));
  // The date is cut on the right like the other texts, so of the year 1991 only 19 is left.
  EXPECT_EQ(long_line, "ABCDEFGH " + std::string(50, 'd') + "   03-05-19       1");
  EXPECT_EQ(FormatEntryLine(Entry("", "", "", 0)), std::string(77, ' ') + "0");
}

TEST(ListFileFormat, WholeFileWithTrailerLines) {
  const std::vector<WorksheetEntry> entries = {Entry("A", "First", "01-01-00", 0),
                                               Entry("ABCDEFGH", "Eight", "12-31-99", 99999999)};
  const std::string bytes = FormatListFile(entries, "/home/user/sheets", "07-09-24");
  const std::vector<std::string> lines = SplitOnCrLf(bytes);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "A        First" + std::string(45, ' ') + "   01-01-00       0");
  // An eight-digit size fills its field and touches the date, so a reader must go by columns and
  // can't split at blanks.
  EXPECT_EQ(lines[1], "ABCDEFGH Eight" + std::string(45, ' ') + "   12-31-9999999999");
  EXPECT_EQ(lines[2], "/home/user/sheets");
  EXPECT_EQ(lines[3], "07-09-24");
  // The writer ends the file without a Ctrl-Z, though the reader accepts one as the end of the
  // data.
  EXPECT_EQ(bytes.find('\x1A'), std::string::npos);
  // A list without entries still has both trailer lines.
  EXPECT_EQ(FormatListFile({}, "/d", "01-02-03"), "/d\r\n01-02-03\r\n");
}

TEST(ListFileFormat, ALongListIsTheSameOnManyThreads) {
  // Enough lines for several threads, each line its own, with a line-breaking
  // byte to mend in some.
  std::vector<WorksheetEntry> entries;
  for (int i = 0; i < 50000; ++i)
    entries.push_back(Entry("N" + std::to_string(i), "Sheet " + std::to_string(i) + (i % 9 == 0 ? "\r\n" : ""),
                            "03-04-05", std::int64_t{i} * 977));
  // The result on one thread is checked by itself first, because comparing thread counts with each
  // other would miss a mistake they all share.
  const std::string alone = FormatListFile(entries, "/dir", "07-09-24", 1);
  const std::vector<std::string> lines = SplitOnCrLf(alone);
  // 50000 entries, the directory and the date. A CR LF left in every ninth description would raise
  // this count.
  ASSERT_EQ(lines.size(), entries.size() + 2);
  EXPECT_EQ(lines[49999], FormatEntryLine(entries[49999]));
  EXPECT_EQ(lines[50001], "07-09-24");
  for (const unsigned threads : {2u, 8u, 16u})
    EXPECT_EQ(FormatListFile(entries, "/dir", "07-09-24", threads), alone) << threads;
}

struct SizeCase {
  std::int64_t Size;
  const char* Column;
};

TEST(ListFileSizes, ColumnFormAndReadBack) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // Up to 99999999 the bytes are written out. Above that come at most seven digits and a letter,
  // in the smallest unit that fits, rounded to the nearest: 100000000 / 1024 is 97656.25, so
  // 97656K, and 10240000000 is 9765.625 M, so 9766M. The largest int64 would round to 8388608T,
  // which is 2^63 and one too many for the type.
  const std::vector<SizeCase> cases = {
      {0, "       0"},
      {12345, "   12345"},
      {99999999, "99999999"},
      {100000000, "  97656K"},
      {10239998976, "9999999K"},  // 9,999,999 x 1024: the last size in K
      {10240000000, "   9766M"},  // 10,000,000 K would need 8 digits
      {5000000000000000, "4656613G"},
      {kMax, "8388607T"},  // rounded down so that it reads back as an int64
      {-5, "       0"},
  };
  for (const SizeCase& c : cases) {
    const std::string column = FormatSizeColumn(c.Size);
    EXPECT_EQ(column, c.Column) << c.Size;
    // The 70 blanks take the place of the name, description and date, so the field lies where the
    // parser looks for it.
    const std::int64_t back = ParseSizeColumn(std::string(70, ' ') + column);
    if (c.Size < 0) {
      EXPECT_EQ(back, 0);
    } else if (c.Size <= 99999999) {
      EXPECT_EQ(back, c.Size);
    } else {
      // Rounding to the nearest is off by half a unit at most. The smallest count in these cases
      // that is rounded up or down by a large share is 9766, and 0.5 / 9766 is about 1 in 19500,
      // just inside the bound.
      EXPECT_LT(std::abs(static_cast<double>(back) - static_cast<double>(c.Size)) / static_cast<double>(c.Size),
                1.0 / 19000)
          << c.Size << " read back as " << back;
    }
  }
}

TEST(ListFileSizes, ParseSizeColumnRules) {
  const std::string before(70, 'x');  // digits before column 71 must not count
  struct ParseCase {
    std::string Line;
    std::int64_t Expected;
  };
  // The field is leading blanks, then digits, then at most one capital K, M, G or T, up to the end
  // of the field or of a shorter line. Anything else gives 0, not the digits read so far, so a
  // blank after 1234 makes it 0. 9999999T is about 1.1 x 10^19, while an int64 ends near 9.2 x
  // 10^18.
  const std::vector<ParseCase> cases = {
      {before + "   12345", 12345},
      {before + "12345678", 12345678},
      {before + "   12345" + "99", 12345},  // columns 79-80 are not part of the field
      {before + "  123", 123},              // a short line gives what it has
      {before + "    ", 0},
      {before, 0},
      {"", 0},
      {std::string(70, '9') + "       7", 7},
      {before + "  12a45", 0},
      {before + "  12 45", 0},
      {before + "  1234 ", 0},
      {before + "  -1234", 0},
      {before + "   +123", 0},
      {before + "\t   1234", 0},
      {before + "    123K", 123 * 1024},
      {before + "      2M", 2 << 20},
      {before + "      1G", std::int64_t{1} << 30},
      {before + "      3T", std::int64_t{3} << 40},
      {before + "    123k", 0},
      {before + "       K", 0},
      {before + "   12KK", 0},
      {before + "   K12", 0},
      {before + "9999999T", 0},  // beyond int64
  };
  for (const ParseCase& c : cases) EXPECT_EQ(ParseSizeColumn(c.Line), c.Expected) << '"' << c.Line << '"';
}

// The reader keeps the blanks that fill the description column: "Short" comes back with 45 of
// them. Comparing with the bare text would fail.
TEST(ListFileRead, RoundTripRebuildsNamesAndPadsDescriptions) {
  const std::vector<WorksheetEntry> written = {
      Entry("A", "Short", "03-05-91", 0), Entry("BUDGET", "Budget 1991", "12-25-89", 12345),
      Entry("ABCDEFGH", std::string(50, 'z'), "01-01-00", 99999999), Entry("EMPTY", "", "02-07-04", 7)};
  const std::vector<WorksheetEntry> read = ParseListFile(FormatListFile(written, "/dir", "07-09-24"));
  ASSERT_EQ(read.size(), written.size());
  const char* names[] = {"A.WK1", "BUDGET.WK1", "ABCDEFGH.WK1", "EMPTY.WK1"};
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].Name, names[i]);
    EXPECT_EQ(read[i].Description, written[i].Description + std::string(50 - written[i].Description.size(), ' '));
    EXPECT_EQ(read[i].Date, written[i].Date);
    EXPECT_EQ(read[i].Size, written[i].Size);
    EXPECT_FALSE(read[i].IsNew);
    EXPECT_TRUE(read[i].RealName.empty());
  }
  // Written again, the read-back entries give the same bytes.
  std::vector<WorksheetEntry> again = read;
  // The writer wants the name without its extension. Left on, BUDGET.WK1 has ten characters and
  // would be cut to BUDGET.W.
  for (WorksheetEntry& entry : again) entry.Name.erase(entry.Name.find('.'));
  EXPECT_EQ(FormatListFile(again, "/dir", "07-09-24"), FormatListFile(written, "/dir", "07-09-24"));
}

TEST(ListFileRead, LargeCatalogues) {
  for (const std::size_t count : {250u, 1000u}) {
    std::vector<WorksheetEntry> written;
    // The largest size is 999 x 100003 = 99902997, still eight digits, so each size is stored
    // exactly and must come back equal.
    for (std::size_t i = 0; i < count; ++i)
      written.push_back(Entry("W" + std::to_string(i), "Sheet " + std::to_string(i), "11-20-19",
                              static_cast<std::int64_t>(i) * 100003));
    const std::string bytes = FormatListFile(written, "/dir", "11-20-19");
    const std::vector<std::string> lines = SplitOnCrLf(bytes);
    // Has to stop the test on a mismatch, since the loop below indexes lines by entry number.
    ASSERT_EQ(lines.size(), count + 2);
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(lines[i].size(), kEntryLineLength) << i;
    const std::vector<WorksheetEntry> read = ParseListFile(bytes);
    ASSERT_EQ(read.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_EQ(read[i].Name, written[i].Name + ".WK1");
      ASSERT_EQ(read[i].Size, written[i].Size);
    }
  }
}

TEST(ListFileRead, LineRules) {
  const std::string budget = FormatEntryLine(Entry("BUDGET", "Budget", "03-05-91", 12345));
  const std::string sales = FormatEntryLine(Entry("SALES", "Sales", "02-07-04", 99));
  struct ReadCase {
    const char* Label;
    std::string Bytes;
    std::vector<std::string> Names;
  };
  // The last two lines are the trailer whatever they hold, so a file of one line has no entries.
  // Before them each line counts, even an empty one, which gives an entry named just .WK1.
  const std::vector<ReadCase> cases = {
      {"empty file", "", {}},
      {"trailer lines only", "/dir\r\n01-01-00\r\n", {}},
      {"one line", budget + "\r\n", {}},
      {"LF only", budget + "\n" + sales + "\n/dir\n01-01-00\n", {"BUDGET.WK1", "SALES.WK1"}},
      {"CR only", budget + "\r" + sales + "\r/dir\r01-01-00\r", {"BUDGET.WK1", "SALES.WK1"}},
      {"no final line end", budget + "\r\n/dir\r\n01-01-00", {"BUDGET.WK1"}},
      // The mark ends the data: the two lines before it are the trailer.
      {"Ctrl-Z",
       budget + "\r\n" + sales +
           "\r\n/dir\r\n\x1A"
           "01-01-00\r\n",
       {"BUDGET.WK1"}},
      {"short lines", "AB\r\nABCDEFGHIJ\r\n\r\n/dir\r\n01-01-00\r\n", {"AB.WK1", "ABCDEFGH.WK1", ".WK1"}},
  };
  for (const ReadCase& c : cases) {
    std::vector<std::string> names;
    for (const WorksheetEntry& entry : ParseListFile(c.Bytes)) names.push_back(entry.Name);
    EXPECT_EQ(names, c.Names) << c.Label;
  }
}

TEST(ListFileRead, FieldsByColumns) {
  const std::string budget = FormatEntryLine(Entry("BUDGET", "Budget", "03-05-91", 12345));
  const std::string trailer = "\r\n/dir\r\n01-01-00\r\n";
  {
    // Past column 80 nothing counts; columns 79-80 are not in the size field.
    const std::vector<WorksheetEntry> read = ParseListFile(budget + "42" + std::string(30, '7') + trailer);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Size, 12345);
    EXPECT_EQ(read[0].Date, "03-05-91");
  }
  {
    // The line ends inside the description. What is there comes back without filling, and the
    // fields beyond it are empty or 0.
    const std::vector<WorksheetEntry> read = ParseListFile("NAME     Part of a desc" + trailer);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Name, "NAME.WK1");
    EXPECT_EQ(read[0].Description, "Part of a desc");
    EXPECT_EQ(read[0].Date, "");
    EXPECT_EQ(read[0].Size, 0);
  }
  {
    std::string bad_size = budget;
    // Offset 70 is where the size field starts. A size that can't be read costs only the size: the
    // entry and its other fields stay.
    bad_size.replace(70, 8, "  12x345");
    const std::vector<WorksheetEntry> read = ParseListFile(bad_size + trailer);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Size, 0);
    EXPECT_EQ(read[0].Description, "Budget" + std::string(44, ' '));
  }
}

// Each such byte becomes one blank, so CR LF leaves two and the columns don't move. A Ctrl-Z
// written as it is would end the data there, and the entries after it would be lost.
TEST(ListFileMended, LineBreakingBytesAreWrittenAsBlanks) {
  const std::vector<WorksheetEntry> written = {
      Entry("CR", "one\rtwo", "01-01-00", 1), Entry("LF", "one\ntwo", "01-01-00", 2),
      Entry("CRLF", "one\r\ntwo", "01-01-00", 3), Entry("EOF", "one\x1Atwo", "01-01-00", 4),
      Entry("LAST", "fine", "01-01-00", 5)};
  const std::string bytes = FormatListFile(written, "/odd\ndir", "01-01-00");
  const std::vector<WorksheetEntry> read = ParseListFile(bytes);
  ASSERT_EQ(read.size(), written.size());
  const char* descriptions[] = {"one two", "one two", "one  two", "one two", "fine"};
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].Name, written[i].Name + ".WK1");
    // Takes off the blanks that fill the column, so that only the mended text is compared.
    EXPECT_EQ(read[i].Description.substr(0, read[i].Description.find_last_not_of(' ') + 1), descriptions[i]);
    EXPECT_EQ(read[i].Size, written[i].Size);
  }
  // Five entries come first, so index 5 is the directory line, which is mended in the same way.
  EXPECT_EQ(SplitOnCrLf(bytes)[5], "/odd dir");
}

TEST(ListFileMended, LargeSizesKeepTheLineAndReadBack) {
  const std::vector<WorksheetEntry> written = {Entry("HUGE", "Big", "01-01-00", 123456789012),
                                               Entry("NEXT", "Small", "01-01-00", 10)};
  const std::string bytes = FormatListFile(written, "/dir", "01-01-00");
  // Written out, the twelve digits would overrun the eight columns of the size field and make the
  // line longer than kEntryLineLength.
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(SplitOnCrLf(bytes)[i].size(), kEntryLineLength);
  const std::vector<WorksheetEntry> read = ParseListFile(bytes);
  ASSERT_EQ(read.size(), 2u);
  // The size is stored as 117738M, which reads back 452076 bytes too large, within the 524288
  // allowed here. Rounding down to 117737M would miss by 596500 and fail.
  EXPECT_NEAR(static_cast<double>(read[0].Size), 123456789012.0, 1 << 19);  // half a unit of M
  EXPECT_EQ(read[0].Date, "01-01-00");
  EXPECT_EQ(read[1].Size, 10);
}

class ListFileOnDisk : public ::testing::Test {
 protected:
  TempDir dir;
  // Declared after dir, whose path it needs, and so destroyed before it: the process leaves the
  // directory before dir is cleaned up. The calls under test are given no path for the file, so
  // the current directory decides where it lies.
  ScopedCurrentDirectory in_dir{dir.path()};
  PosixFileService files;
  const std::vector<WorksheetEntry> old_entries = {Entry("OLD", "Old one", "01-01-00", 1)};
  // At 78 columns and a CR LF, the 1000 lines come to 80000 bytes, far beyond the 4096 that the
  // file-size test allows.
  std::vector<WorksheetEntry> BigCatalogue() const {
    std::vector<WorksheetEntry> entries;
    for (int i = 0; i < 1000; ++i) entries.push_back(Entry("N" + std::to_string(i), "New", "02-02-02", i));
    return entries;
  }
  // Lists whatever the directory holds, so a temporary file left behind shows up as a second name.
  // The order of a directory walk isn't fixed, which doesn't matter while one name is expected.
  std::vector<std::string> DirectoryNames() const {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(dir.path())) names.push_back(item.path().filename());
    return names;
  }
};

TEST_F(ListFileOnDisk, WritesAndReadsTheFileInTheCurrentDirectory) {
  EXPECT_EQ(ReadListFile(files).Error, std::errc::no_such_file_or_directory);  // no file yet
  // An error_code is true when it holds an error, so ASSERT_FALSE demands success. "/cat" is only
  // text for the trailer line, not the place the file goes to.
  ASSERT_FALSE(WriteListFileAlone(files, old_entries, "/cat", "03-03-03"));
  EXPECT_EQ(dir.ReadFile("List123.Txt"), FormatListFile(old_entries, "/cat", "03-03-03"));
  const std::vector<WorksheetEntry> read = ParseListFile(ReadListFile(files).Bytes);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].Name, "OLD.WK1");
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"List123.Txt"});
}

TEST_F(ListFileOnDisk, FailedWriteLeavesThePreviousFileWhole) {
  ASSERT_FALSE(WriteListFileAlone(files, old_entries, "/cat", "03-03-03"));
  const std::string previous = dir.ReadFile("List123.Txt");

  // A file-size limit stops the write part way, whoever runs the test.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default this signal ends the process. Ignored, it lets the write fail with an error that
  // the code under test can return.
  const auto saved_handler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard one stays, so an ordinary user can raise the soft
  // limit again afterwards.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is only stored here and checked once the limit and the signal handler are back, so
  // that no check runs under them.
  const std::error_code error = WriteListFileAlone(files, BigCatalogue(), "/cat", "04-04-04");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, saved_handler);

  EXPECT_TRUE(error);
  EXPECT_EQ(dir.ReadFile("List123.Txt"), previous);
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"List123.Txt"});  // no temporary file left
}

TEST_F(ListFileOnDisk, FailedWriteInAReadOnlyDirectory) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  ASSERT_FALSE(WriteListFileAlone(files, old_entries, "/cat", "03-03-03"));
  const std::string previous = dir.ReadFile("List123.Txt");
  // Without write permission no file can be created or renamed in the directory, but the existing
  // list can still be found and read.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const std::error_code error = WriteListFileAlone(files, BigCatalogue(), "/cat", "04-04-04");
  // Comes before the checks, as nothing in the directory could be removed without write
  // permission.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
  EXPECT_TRUE(error);
  EXPECT_EQ(dir.ReadFile("List123.Txt"), previous);
}

TEST_F(ListFileOnDisk, TargetThatCannotBeReplacedIsReportedAndKept) {
  // A file can't be renamed over a directory, so the write has to fail at this name even for the
  // superuser.
  std::filesystem::create_directory(dir / "List123.Txt");
  dir.WriteFile("List123.Txt/inside", "keep");
  EXPECT_TRUE(WriteListFileAlone(files, old_entries, "/cat", "03-03-03"));
  EXPECT_EQ(dir.ReadFile("List123.Txt/inside"), "keep");
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"List123.Txt"});
  const ListFileRead read = ReadListFile(files);
  // Reading reports its own error for something that is there but isn't a regular file, distinct
  // from the one for a missing list.
  EXPECT_EQ(read.Error, MakeError(FileError::kNotRegularFile));
  EXPECT_TRUE(read.Bytes.empty());
}

}  // namespace
}  // namespace kaldrex
