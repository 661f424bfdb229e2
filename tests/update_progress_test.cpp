// A full-screen update that runs longer than half a second shows how far it
// has got on the last row of its updating notice; a shorter one leaves the
// notice as it always was.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "app/program_run.h"
#include "app/run_state.h"
#include "platform/exit_status.h"
#include "platform/posix_directory_service.h"
#include "platform/posix_file_service.h"
#include "platform/printer.h"
#include "platform/runtime_error.h"
#include "support/cell_text.h"
#include "support/fixed_date_service.h"
#include "support/forwarding_file_service.h"
#include "support/headless_backend.h"
#include "support/temp_dir.h"
#include "support/worksheet_writer.h"

namespace kaldrex {
namespace {

using namespace std::chrono_literals;
using testing::CellText;

constexpr int kNoticeRow = 9;     // "Updating Directory Now......."
constexpr int kProgressRow = 11;  // the notice's last row inside its frame
constexpr int kInsideLeft = 20;
constexpr int kInsideWidth = 39;

// Every screen shown, not only those at key reads.
class EveryScreen : public HeadlessBackend {
 public:
  void Present(const CellGrid& cells, int column, int row, CursorShape cursor) override {
    HeadlessBackend::Present(cells, column, row, cursor);
    Shown.push_back(cells);
  }
  std::vector<CellGrid> Shown;
};

// Requests the stop as the stop_at-th worksheet is opened.
class StopsAtOpen : public testing::ForwardingFileService {
 public:
  StopsAtOpen(FileService& inner, CancelToken& cancel, int stop_at)
      : ForwardingFileService(inner), Cancel_(cancel), StopAt_(stop_at) {}
  OpenedFile OpenForReading(const std::string& name) override {
    if (++Opened_ == StopAt_) Cancel_.Request();
    return ForwardingFileService::OpenForReading(name);
  }

 private:
  CancelToken& Cancel_;
  const int StopAt_;
  int Opened_ = 0;
};

// A first run that builds the list of 30 worksheets with one thread, time
// moving on by step at every look at the clock.
class UpdateProgress : public ::testing::Test {
 protected:
  UpdateProgress() {
    for (int i = 0; i < 30; ++i)
      testing::WriteWorksheetFile(dir / ("S" + std::to_string(i) + ".WK1"), testing::TypicalWorksheet("Sheet"));
    state.StartDir = dir.path().parent_path().string();
    state.Clock = [this] { return now += step; };
  }

  void Run(FileService& files) {
    const testing::ScopedCurrentDirectory inside(dir.path());
    Services services{files, directories, dates, printer};
    backend.PushKeys("c");
    backend.PushKey(kEscape);
    RunProgram(screen, services, state);
  }

  // The counts the notice showed, in order.
  std::vector<int> CountsShown() const {
    std::vector<int> counts;
    const std::regex shown("    ([0-9,]+) of 30 *");
    for (const CellGrid& cells : backend.Shown) {
      if (CellText(cells, 24, kNoticeRow, 29) != "Updating Directory Now.......") continue;
      std::smatch match;
      const std::string row = CellText(cells, kInsideLeft, kProgressRow, kInsideWidth);
      if (std::regex_match(row, match, shown)) {
        counts.push_back(std::stoi(match[1]));
      } else {
        EXPECT_EQ(row, std::string(kInsideWidth, ' ')) << "neither blank nor the progress";
      }
    }
    return counts;
  }

  testing::TempDir dir;
  EveryScreen backend;
  Screen screen{backend};
  PosixFileService files;
  PosixDirectoryService directories;
  testing::FixedDateService dates;
  NoPrinter printer;
  RunState state;
  std::chrono::steady_clock::time_point now{};
  std::chrono::milliseconds step = 150ms;
};

TEST_F(UpdateProgress, ALongUpdateShowsHowFarItHasGot) {
  Run(files);
  const std::vector<int> counts = CountsShown();
  ASSERT_FALSE(counts.empty());
  // Not before half a second (a look at the clock per read, 150 ms apart),
  // the counts growing, the last one whole.
  EXPECT_GE(counts.front(), 4);
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
  EXPECT_EQ(counts.back(), 30);
}

TEST_F(UpdateProgress, TheRedrawsKeepTheirPace) {
  step = 30ms;  // four reads between two redraws
  Run(files);
  const std::vector<int> counts = CountsShown();
  ASSERT_GE(counts.size(), 2u);
  for (std::size_t i = 1; i < counts.size(); ++i) EXPECT_GE(counts[i] - counts[i - 1], 4) << i;
}

TEST_F(UpdateProgress, AShortUpdateLeavesTheNoticeAsItWas) {
  step = 0ms;
  Run(files);
  EXPECT_TRUE(CountsShown().empty());
}

TEST_F(UpdateProgress, CtrlCAfterTheProgressComesWhereItComesAtAKeyWait) {
  StopsAtOpen stopping(files, state.Cancel, 20);
  EXPECT_THROW(Run(stopping), ProgramExit);
  const CellGrid& last = backend.LastPresented();
  EXPECT_EQ(CellText(last, 24, kNoticeRow, 31), "Updating Directory Now.......^C");
  EXPECT_EQ(CellText(last, 24, kProgressRow, 8), "20 of 30");  // the read in hand ends, no other begins
}

}  // namespace
}  // namespace kaldrex
