/*
 * Checks the line that tells how far an update has got: its wording, when it is drawn, how it fits
 * the terminal and how it is wiped. Time is a variable that the tests move and hand to
 * ProgressLine through a callable, so delays and rates are exact and nothing sleeps. The drawings
 * go to a string stream, where carriage returns part one from the next. The later tests pass the
 * line through real batch and recursive updates, with the line and the error messages sharing one
 * stream so that their order can be seen.
 */
#include "app/progress_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "app/batch_mode.h"
#include "app/recursive_update.h"
#include "platform/posix_directory_service.h"
#include "platform/posix_directory_tree.h"
#include "platform/posix_file_service.h"
#include "platform/printer.h"
#include "platform/runtime_error.h"
#include "support/fixed_date_service.h"
#include "support/fixed_stream_terminal.h"
#include "support/temp_dir.h"
#include "support/worksheet_writer.h"

namespace kaldrex {
namespace {

using namespace std::chrono_literals;
using Time = std::chrono::steady_clock::time_point;

TEST(ProgressLine, Text) {
  struct Case {
    std::size_t done, total;
    double rate;
    std::size_t most;
    const char* text;
  };
  constexpr std::size_t kAny = std::string::npos;
  // The 87,655 worksheets left at 8,210.4 a second need 10.7 seconds, shown as 0:11. That full
  // form has 64 characters. At 63 the rate and the time go together, leaving 37; at 36 the label
  // goes too, leaving 17; at 10 the counts themselves are cut. A rate of 0 leaves out both rate
  // and time.
  const Case cases[] = {
      {5, 100, 0, kAny, "Reading worksheets: 5 of 100"},
      {12'345, 100'000, 8'210.4, kAny, "Reading worksheets: 12,345 of 100,000, 8,210 a second, 0:11 left"},
      {10, 10, 3, kAny, "Reading worksheets: 10 of 10, 3 a second, 0:00 left"},
      {0, 1'000'000, 250, kAny, "Reading worksheets: 0 of 1,000,000, 250 a second, 1:06:40 left"},
      // Narrower: the longest form that fits, the counts cut at the last.
      {12'345, 100'000, 8'210.4, 64, "Reading worksheets: 12,345 of 100,000, 8,210 a second, 0:11 left"},
      {12'345, 100'000, 8'210.4, 63, "Reading worksheets: 12,345 of 100,000"},
      {12'345, 100'000, 8'210.4, 37, "Reading worksheets: 12,345 of 100,000"},
      {12'345, 100'000, 8'210.4, 36, "12,345 of 100,000"},
      {12'345, 100'000, 8'210.4, 10, "12,345 of "},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressText(c.done, c.total, c.rate, c.most), c.text) << c.most;
}

// The pieces of what was written between carriage returns.
std::vector<std::string> Rewrites(const std::string& written) {
  std::vector<std::string> pieces;
  for (std::size_t start = 0; start < written.size();) {
    // After the last carriage return find gives npos. min turns that into the end of the text, and
    // end + 1 then stops the loop. Empty pieces, from two returns in a row, are left out.
    const std::size_t end = std::min(written.find('\r', start), written.size());
    if (end > start) pieces.push_back(written.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

TEST(ProgressLine, NeverReachesTheLastColumnOfTheTerminalAsItIsNow) {
  Time now{};
  std::ostringstream terminal;
  testing::FixedStreamTerminal screen(100);
  ProgressLine line(terminal, screen, [&now] { return now; });
  for (std::size_t done = 1; done <= 40; ++done) {
    now += 150ms;
    // The width has to be looked up anew for each drawing: 40 columns allow 39 characters and 12
    // allow 11. A line that wrapped could not be overwritten, since a carriage return goes back
    // only to the start of the current row.
    if (done == 20) screen.Width = 40;  // resized while it runs
    if (done == 30) screen.Width = 12;
    line.Advance(done * 1000, 40'000);
  }
  line.Clear();
  const std::vector<std::string> pieces = Rewrites(terminal.str());
  ASSERT_FALSE(pieces.empty());
  EXPECT_EQ(terminal.str().find('\n'), std::string::npos);
  EXPECT_TRUE(pieces.front().starts_with("Reading worksheets: ")) << pieces.front();
  EXPECT_EQ(pieces.back(), std::string(11, ' '));  // cleared as far as it can be now
  std::size_t widest_after_resize = 0;
  // Measured from the first drawing after the resize, because the ones before it were allowed up
  // to 99 characters.
  for (const std::string& piece : Rewrites(terminal.str().substr(terminal.str().find("20,000 of"))))
    widest_after_resize = std::max(widest_after_resize, piece.size());
  EXPECT_LE(widest_after_resize, 39u);
  EXPECT_NE(terminal.str().find("\r30,000 of 4\r"), std::string::npos) << terminal.str();  // cut to 11
}

TEST(ProgressLine, AppearsLateRedrawsSeldomAndClearsWhatItDrew) {
  Time now{};
  std::ostringstream terminal;
  const testing::FixedStreamTerminal wide(100);
  ProgressLine line(terminal, wide, [&now] { return now; });
  // Moves the clock to the given moment and empties the stream first, so that it returns only what
  // this one Advance wrote.
  const auto at = [&](std::chrono::milliseconds when, std::size_t done) {
    now = Time{} + when;
    terminal.str("");
    line.Advance(done, 2000);
    return terminal.str();
  };
  EXPECT_EQ(at(100ms, 1), "");  // reading starts; the run is young yet
  EXPECT_EQ(at(450ms, 700), "");
  // The rate counts from the first Advance, not from the start of the clock: 1,000 worksheets in
  // the 500 ms since 100 ms make 2,000 a second. The 999 left need just under half a second,
  // rounded up to 0:01.
  const std::string first = "Reading worksheets: 1,001 of 2,000, 2,000 a second, 0:01 left";
  EXPECT_EQ(at(600ms, 1001), "\r" + first);
  EXPECT_EQ(at(650ms, 1100), "");  // too soon after the last
  // A shorter line blanks out the end of the one before.
  EXPECT_EQ(at(1600ms, 1401), "\rReading worksheets: 1,401 of 2,000, 933 a second, 0:01 left  ");

  terminal.str("");
  line.Clear();
  // The last drawing was 59 characters and two blanks, so the wipe still covers the 61 of the
  // first. After it nothing is on the terminal, and a second Clear must write nothing.
  EXPECT_EQ(terminal.str(), "\r" + std::string(first.size(), ' ') + "\r");
  terminal.str("");
  line.Clear();
  EXPECT_EQ(terminal.str(), "");
}

TEST(ProgressLine, ShortRunShowsNothing) {
  Time now{};
  std::ostringstream terminal;
  const testing::FixedStreamTerminal wide;
  ProgressLine line(terminal, wide, [&now] { return now; });
  for (std::size_t done = 1; done <= 50; ++done) {
    // 50 steps of 9 ms come to 450 ms, which is under the half second a run must last before the
    // line appears.
    now += 9ms;
    line.Advance(done, 50);
  }
  line.Clear();
  EXPECT_EQ(terminal.str(), "");
}

// A batch update whose clock moves on by step at every look.
class BatchProgress : public ::testing::Test {
 protected:
  void AddWorksheets(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
      testing::WriteWorksheetFile(dir / ("S" + std::to_string(i) + ".WK1"),
                                  testing::TypicalWorksheet("Sheet " + std::to_string(i)));
  }
  // Runs a complete update in the current directory, with one thread count for both the listing
  // and the reading. The line and the error output share err, so a test can see what came last.
  int Update(unsigned threads) {
    state.Threads = threads;
    PosixDirectoryService directories(threads);
    Services services{files, directories, dates, printer};
    return RunBatchUpdate(services, state, true, {out, err, false, &line});
  }

  // Members are built in this order and destroyed in reverse: the directory must exist before it
  // is entered. line stands last because it uses err, wide, now and step.
  testing::TempDir dir;
  testing::ScopedCurrentDirectory inside{dir.path()};
  PosixFileService files;
  testing::FixedDateService dates;
  NoPrinter printer;
  RunState state;
  std::ostringstream out, err;
  Time now{};
  std::chrono::milliseconds step = 200ms;
  testing::FixedStreamTerminal wide;
  ProgressLine line{err, wide, [this] { return now += step; }};
};

// The counts shown, in order, and whether the line was cleared at the end.
struct Shown {
  std::vector<std::size_t> Done;
  bool ClearedLast = false;
};

// The total goes into the pattern without thousands separators, while the line writes them, so
// this works only for totals below 1,000. The word boundary keeps 30 from matching the start of
// 300.
Shown ShownOn(const std::string& terminal, std::size_t total) {
  Shown shown;
  const std::regex drawn("\rReading worksheets: ([0-9,]+) of " + std::to_string(total) + "\\b");
  for (auto it = std::sregex_iterator(terminal.begin(), terminal.end(), drawn); it != std::sregex_iterator(); ++it) {
    std::string digits = (*it)[1];
    // stoul stops at a comma and would read 1,001 as 1.
    std::erase(digits, ',');
    shown.Done.push_back(std::stoul(digits));
  }
  // Cleared means that the output ends with blanks between two carriage returns and nothing after
  // them.
  shown.ClearedLast = std::regex_search(terminal, std::regex("\r +\r$"));
  return shown;
}

TEST_F(BatchProgress, ShownWhileReadingAndClearedBeforeTheSummary) {
  AddWorksheets(30);
  ASSERT_EQ(Update(1), 0);
  EXPECT_EQ(out.str(), "30 worksheets: 30 read, 0 kept, 0 dropped\n");
  const Shown shown = ShownOn(err.str(), 30);
  ASSERT_FALSE(shown.Done.empty()) << err.str();
  EXPECT_EQ(shown.Done.front(), 3u);  // the first look past half a second
  EXPECT_EQ(shown.Done.back(), 30u);
  EXPECT_TRUE(shown.ClearedLast) << err.str();
}

TEST_F(BatchProgress, CountsOnlyGrowWithManyThreads) {
  AddWorksheets(400);
  step = 600ms;  // any look shows the line: the calling thread may get to read only a few
  ASSERT_EQ(Update(8), 0);
  const Shown shown = ShownOn(err.str(), 400);
  ASSERT_FALSE(shown.Done.empty()) << err.str();
  // Equal neighbours pass is_sorted. What must not happen is a count that falls back while several
  // threads finish worksheets.
  EXPECT_TRUE(std::is_sorted(shown.Done.begin(), shown.Done.end()));
  EXPECT_EQ(shown.Done.back(), 400u);
  EXPECT_TRUE(shown.ClearedLast);
}

TEST_F(BatchProgress, ClearedBeforeAWorksheetFailureIsReported) {
  AddWorksheets(20);
  dir.WriteFile("S15.WK1", "");
  // The exception passes through Update to the test, so the line has to be wiped on the way out,
  // before a caller could print the failure.
  EXPECT_THROW(Update(1), RuntimeError);
  EXPECT_FALSE(ShownOn(err.str(), 20).Done.empty());
  EXPECT_TRUE(ShownOn(err.str(), 20).ClearedLast) << err.str();
}

// The line of a tree counts directories done and worksheets read, within a
// directory updated alone as well, and gives way to each message.
TEST(TreeProgress, CountsDirectoriesAndWorksheetsAndGivesWayToMessages) {
  EXPECT_EQ(TreeProgressText(1, 1), "Updating: 1 directory, 1 worksheet");
  EXPECT_EQ(TreeProgressText(1'200, 34'567), "Updating: 1,200 directories, 34,567 worksheets");
  testing::TempDir dir;
  for (int d = 0; d < 6; ++d) {
    const std::filesystem::path sub = dir / ("d" + std::to_string(d));
    std::filesystem::create_directories(sub);
    for (int i = 0; i < 3; ++i)
      testing::WriteWorksheetFile(sub / ("S" + std::to_string(i) + ".WK1"), testing::TypicalWorksheet("s"));
  }
  std::filesystem::create_directories(dir / "d3" / "big");
  for (int i = 0; i < 40; ++i)
    testing::WriteWorksheetFile(dir / "d3" / "big" / ("B" + std::to_string(i) + ".WK1"),
                                testing::TypicalWorksheet("b"));
  // Overwrites one of the three worksheets in d4. The whole directory then fails and its two good
  // ones are not counted: 18 + 40 - 3 = 55 read, in 6 of the 7 directories that hold worksheets.
  dir.WriteFile("d4/S1.WK1", "");
  const testing::ScopedCurrentDirectory inside(dir.path());
  PosixFileService files;
  PosixDirectoryTree tree(files);
  testing::FixedDateService dates;
  RunState state;
  state.Threads = 2;  // the 40 are enough for both threads: that directory is updated alone
  state.NamedDir = "tree";
  std::ostringstream out, err;
  Time now{};
  const testing::FixedStreamTerminal wide(100);
  ProgressLine line(err, wide, [&now] { return now += 600ms; });
  EXPECT_EQ(RunRecursiveUpdate(tree, dates, state, true, BatchOutput{out, err, false, &line}), 1);
  EXPECT_EQ(out.str(), "6 directories updated, 1 failed; 55 worksheets: 55 read, 0 kept, 0 dropped\n");

  const std::string shown = err.str();
  const std::regex drawn("\rUpdating: ([0-9,]+) director(y|ies), ([0-9,]+) worksheets?");
  std::size_t directories = 0, worksheets = 0, lines = 0;
  bool within_big = false;
  for (auto it = std::sregex_iterator(shown.begin(), shown.end(), drawn); it != std::sregex_iterator(); ++it, ++lines) {
    // Both counts stay below 1,000 here, so there are no commas to take out before stoul.
    const std::size_t d = std::stoul((*it)[1]), w = std::stoul((*it)[3]);
    EXPECT_GE(d, directories);
    EXPECT_GE(w, worksheets);
    // Worksheets that grow while the directory count stands still are the mark of a directory in
    // progress. w < 55 keeps the final total from passing for one.
    if (d == directories && w > worksheets && w < 55) within_big = true;
    directories = d;
    worksheets = w;
  }
  EXPECT_GT(lines, 3u) << shown;
  // The failed directory counts as done, so the line ends at 7 where the summary has 6 updated and
  // 1 failed.
  EXPECT_EQ(directories, 7u);
  EXPECT_EQ(worksheets, 55u);
  EXPECT_TRUE(within_big) << "worksheets counted while a directory is read alone";
  EXPECT_TRUE(std::regex_search(shown, std::regex(" +\rkaldrex: tree/d4: S1.WK1: ends too soon"))) << shown;
  EXPECT_TRUE(std::regex_search(shown, std::regex("\r +\r$"))) << shown;
}

}  // namespace
}  // namespace kaldrex
