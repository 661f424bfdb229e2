#include "app/progress_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>

#include "app/batch_mode.h"
#include "platform/posix_directory_service.h"
#include "platform/posix_file_service.h"
#include "platform/printer.h"
#include "platform/runtime_error.h"
#include "support/fixed_date_service.h"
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
    const char* text;
  };
  const Case cases[] = {
      {5, 100, 0, "Reading worksheets: 5 of 100"},
      {12'345, 100'000, 8'210.4, "Reading worksheets: 12,345 of 100,000, 8,210 a second, 0:11 left"},
      {10, 10, 3, "Reading worksheets: 10 of 10, 3 a second, 0:00 left"},
      {0, 1'000'000, 250, "Reading worksheets: 0 of 1,000,000, 250 a second, 1:06:40 left"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressText(c.done, c.total, c.rate), c.text);
}

TEST(ProgressLine, AppearsLateRedrawsSeldomAndClearsWhatItDrew) {
  Time now{};
  std::ostringstream terminal;
  ProgressLine line(terminal, [&now] { return now; });
  const auto at = [&](std::chrono::milliseconds when, std::size_t done) {
    now = Time{} + when;
    terminal.str("");
    line.Advance(done, 2000);
    return terminal.str();
  };
  EXPECT_EQ(at(100ms, 1), "");  // reading starts; the run is young yet
  EXPECT_EQ(at(450ms, 700), "");
  const std::string first = "Reading worksheets: 1,001 of 2,000, 2,000 a second, 0:01 left";
  EXPECT_EQ(at(600ms, 1001), "\r" + first);
  EXPECT_EQ(at(650ms, 1100), "");  // too soon after the last
  // A shorter line blanks out the end of the one before.
  EXPECT_EQ(at(1600ms, 1401), "\rReading worksheets: 1,401 of 2,000, 933 a second, 0:01 left  ");

  terminal.str("");
  line.Clear();
  EXPECT_EQ(terminal.str(), "\r" + std::string(first.size(), ' ') + "\r");
  terminal.str("");
  line.Clear();
  EXPECT_EQ(terminal.str(), "");
}

TEST(ProgressLine, ShortRunShowsNothing) {
  Time now{};
  std::ostringstream terminal;
  ProgressLine line(terminal, [&now] { return now; });
  for (std::size_t done = 1; done <= 50; ++done) {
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
  int Update(unsigned threads) {
    state.Threads = threads;
    PosixDirectoryService directories(threads);
    Services services{files, directories, dates, printer};
    return RunBatchUpdate(services, state, true, out, err, &line);
  }

  testing::TempDir dir;
  testing::ScopedCurrentDirectory inside{dir.path()};
  PosixFileService files;
  testing::FixedDateService dates;
  NoPrinter printer;
  RunState state;
  std::ostringstream out, err;
  Time now{};
  std::chrono::milliseconds step = 200ms;
  ProgressLine line{err, [this] { return now += step; }};
};

// The counts shown, in order, and whether the line was cleared at the end.
struct Shown {
  std::vector<std::size_t> Done;
  bool ClearedLast = false;
};

Shown ShownOn(const std::string& terminal, std::size_t total) {
  Shown shown;
  const std::regex drawn("\rReading worksheets: ([0-9,]+) of " + std::to_string(total) + "\\b");
  for (auto it = std::sregex_iterator(terminal.begin(), terminal.end(), drawn); it != std::sregex_iterator(); ++it) {
    std::string digits = (*it)[1];
    std::erase(digits, ',');
    shown.Done.push_back(std::stoul(digits));
  }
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
  EXPECT_TRUE(std::is_sorted(shown.Done.begin(), shown.Done.end()));
  EXPECT_EQ(shown.Done.back(), 400u);
  EXPECT_TRUE(shown.ClearedLast);
}

TEST_F(BatchProgress, ClearedBeforeAWorksheetFailureIsReported) {
  AddWorksheets(20);
  dir.WriteFile("S15.WK1", "");
  EXPECT_THROW(Update(1), RuntimeError);
  EXPECT_FALSE(ShownOn(err.str(), 20).Done.empty());
  EXPECT_TRUE(ShownOn(err.str(), 20).ClearedLast) << err.str();
}

}  // namespace
}  // namespace kaldrex
