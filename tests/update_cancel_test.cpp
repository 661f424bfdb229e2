// Ctrl-C during an update, through the file-service seam: a stop requested
// before the update's files are flushed leaves the list and the names file
// byte for byte as they were, no temporary and a free lock; one requested
// from the flush on lets the update end. Either way the update ends with the
// break status, in batch mode and on the screen alike.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "app/batch_mode.h"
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
#include "support/screen_trace_backend.h"
#include "support/step_naming_file_service.h"
#include "support/temp_dir.h"
#include "support/worksheet_writer.h"

namespace kaldrex {
namespace {

namespace fs = std::filesystem;
using testing::ForwardingFileService;
using Temporaries = PosixFileService::Temporaries;

// Requests the stop as the stop_at-th worksheet is opened (counted over all
// threads), and counts the worksheets opened.
class StopsAtOpen : public ForwardingFileService {
 public:
  StopsAtOpen(FileService& inner, CancelToken& cancel, int stop_at)
      : ForwardingFileService(inner), Cancel_(cancel), StopAt_(stop_at) {}

  OpenedFile OpenForReading(const std::string& name) override {
    if (++Opened == StopAt_) Cancel_.Request();
    return ForwardingFileService::OpenForReading(name);
  }

  std::atomic<int> Opened{0};

 private:
  CancelToken& Cancel_;
  const int StopAt_;
};

// Requests the stop at its stop_at-th call of any step but a worksheet's
// open, and notes whether a file was being flushed or had been by then.
class StopsAtStep : public testing::StepNamingFileService {
 public:
  StopsAtStep(FileService& inner, CancelToken& cancel, int stop_at)
      : StepNamingFileService(inner), Cancel_(cancel), StopAt_(stop_at) {}

  bool Requested = false;
  bool FlushBegun = false;  // when it was requested
  std::string Step;         // the step it was requested at

 private:
  void AtStep(std::string step) override {
    if (step == "flush") Flushing_ = true;
    if (++Calls_ != StopAt_) return;
    Cancel_.Request();
    Requested = true;
    FlushBegun = Flushing_;
    Step = std::move(step);
  }
  CancelToken& Cancel_;
  const int StopAt_;
  int Calls_ = 0;
  bool Flushing_ = false;
};

// Requests the stop as the first file is flushed.
class StopsAtFirstFlush : public ForwardingFileService {
 public:
  StopsAtFirstFlush(FileService& inner, CancelToken& cancel) : ForwardingFileService(inner), Cancel_(cancel) {}

  std::error_code Flush(StagedFile& file) override {
    Cancel_.Request();
    return ForwardingFileService::Flush(file);
  }

 private:
  CancelToken& Cancel_;
};

// The two files an update writes. The list's directory line, which names a
// fresh directory each time, is left out of it.
struct Files {
  std::string List;
  std::string Names;
  friend bool operator==(const Files&, const Files&) = default;
  friend void PrintTo(const Files& files, std::ostream* out) { *out << files.List << "\n" << files.Names; }
};

std::string WithoutDirectoryLine(std::string list) {
  const std::size_t date_line = list.rfind("\r\n", list.size() - 3);
  const std::size_t directory_line = list.rfind("\r\n", date_line - 1);
  if (date_line == std::string::npos || directory_line == std::string::npos) return list;
  return list.erase(directory_line + 2, date_line - directory_line - 2);
}

// A directory of worksheets catalogued under their old labels and then given
// new ones, some gone and some come: an update now writes other files.
class CancelledUpdate : public ::testing::Test {
 protected:
  void MakeDirectory(int worksheets) {
    dir = std::make_unique<testing::TempDir>();
    for (int i = 0; i < worksheets; ++i) Write("S" + std::to_string(i) + ".WK1", "Old " + std::to_string(i));
    RunState state;
    PosixFileService files;
    ASSERT_EQ(Batch(files, state, true, 1), 0);
    for (int i = 0; i < worksheets; i += 2) Write("S" + std::to_string(i) + ".WK1", "New " + std::to_string(i));
    fs::remove(*dir / "S1.WK1");
    Write("LATER.WK1", "Later");
    before = Now();
  }
  void Write(const std::string& name, const std::string& label) const {
    testing::WriteWorksheetFile(*dir / name, testing::TypicalWorksheet(label));
  }

  int Batch(FileService& files, RunState& state, bool complete, unsigned threads) {
    const testing::ScopedCurrentDirectory inside(dir->path());
    state.Threads = threads;
    PosixDirectoryService directories(threads);
    Services services{files, directories, dates, printer};
    std::ostringstream out, err;
    const int status = RunBatchUpdate(services, state, complete, {out, err});
    if (status == kExitStatusBreak) {
      EXPECT_EQ(out.str(), "") << "an interrupted update says nothing";
      EXPECT_EQ(err.str(), "");
    }
    return status;
  }

  Files Now() const { return {WithoutDirectoryLine(dir->ReadFile("List123.Txt")), dir->ReadFile(".List123.Names")}; }

  // No temporary file, and the lock free for the next update.
  void ExpectNothingLeft() const {
    for (const auto& item : fs::directory_iterator(dir->path()))
      EXPECT_FALSE(item.path().filename().string().ends_with(".tmp")) << item.path();
    PosixFileService other;
    EXPECT_FALSE(other.TryLock((*dir / ".List123.Lock").string()).Error) << "the lock is still held";
  }

  std::unique_ptr<testing::TempDir> dir;
  Files before;
  testing::FixedDateService dates;
  NoPrinter printer;
};

TEST_F(CancelledUpdate, StoppedBeforeItsKthWorksheetWritesNothing) {
  constexpr int kWorksheets = 120;
  for (const unsigned threads : {1u, 8u}) {
    for (const int k : {1, 2, 40, kWorksheets}) {
      SCOPED_TRACE(::testing::Message() << threads << " threads, stopped at worksheet " << k);
      MakeDirectory(kWorksheets);
      RunState state;
      PosixFileService real;
      StopsAtOpen stopping(real, state.Cancel, k);
      EXPECT_EQ(Batch(stopping, state, true, threads), kExitStatusBreak);
      // Each other thread ends the read it has in hand, and opens no more.
      EXPECT_LE(stopping.Opened.load(), k + static_cast<int>(threads) - 1);
      EXPECT_EQ(Now(), before);
      ExpectNothingLeft();
    }
  }
}

TEST_F(CancelledUpdate, StoppedAtEachStepWritesNothingUntilTheFlush) {
  for (const Temporaries temporaries : {Temporaries::kUnnamedWhereSupported, Temporaries::kNamed}) {
    for (const bool complete : {true, false}) {
      MakeDirectory(6);
      RunState plain_state;
      PosixFileService plain(temporaries);
      ASSERT_EQ(Batch(plain, plain_state, complete, 1), 0);
      const Files updated = Now();
      ASSERT_NE(updated, before);

      bool reached = true;
      for (int stop_at = 1; reached; ++stop_at) {
        MakeDirectory(6);
        RunState state;
        PosixFileService real(temporaries);
        StopsAtStep stopping(real, state.Cancel, stop_at);
        const int status = Batch(stopping, state, complete, 1);
        reached = stopping.Requested;
        if (!reached) {
          EXPECT_EQ(status, 0);
          continue;
        }
        SCOPED_TRACE(::testing::Message() << (complete ? "complete" : "incremental") << ", stopped at call " << stop_at
                                          << ": " << stopping.Step);
        EXPECT_EQ(status, kExitStatusBreak);
        EXPECT_EQ(Now(), stopping.FlushBegun ? updated : before);
        ExpectNothingLeft();
        ASSERT_LT(stop_at, 100) << "the update never ends";
      }
    }
  }
}

TEST_F(CancelledUpdate, AStopWhileWaitingForTheLockWritesNothing) {
  MakeDirectory(3);
  PosixFileService other;
  const LockTry held = other.TryLock((*dir / ".List123.Lock").string());
  ASSERT_FALSE(held.Error);
  RunState state;
  int sleeps = 0;
  state.UpdateLockPatience.Sleep = [&](std::chrono::milliseconds) {
    if (++sleeps == 3) state.Cancel.Request();
  };
  PosixFileService real;
  EXPECT_EQ(Batch(real, state, true, 1), kExitStatusBreak);
  EXPECT_EQ(sleeps, 3);
  EXPECT_EQ(Now(), before);
}

TEST_F(CancelledUpdate, TheListingStopsAtTheNameItIsAt) {
  dir = std::make_unique<testing::TempDir>();
  constexpr int kNames = 3000;  // enough for the listing to be shared among threads
  for (int i = 0; i < kNames; ++i) dir->WriteFile("F" + std::to_string(i), "");
  for (const unsigned threads : {1u, 4u}) {
    for (const int k : {1, 100, kNames}) {
      SCOPED_TRACE(::testing::Message() << threads << " threads, stopped at name " << k);
      PosixDirectoryService directories(threads);
      CancelToken cancel;
      int seen = 0;
      const auto wanted = [&](std::string_view) {
        if (++seen == k) cancel.Request();
        return true;
      };
      EXPECT_THROW((void)directories.ListDirectory(dir->path().string(), wanted, &cancel), Cancelled);
      EXPECT_EQ(seen, k);
    }
  }
}

// The screen: an update from the browse screen, stopped as its third
// worksheet is opened, or as its first file is flushed.
TEST_F(CancelledUpdate, OnTheScreenTheRunEndsAsCtrlCAtAKeyWaitEndsIt) {
  for (const bool late : {false, true}) {
    SCOPED_TRACE(late ? "stopped at the flush" : "stopped at the third worksheet");
    MakeDirectory(10);
    testing::ScreenTraceBackend backend;
    Screen screen(backend);
    RunState state;
    state.StartDir = dir->path().parent_path().string();
    PosixFileService real;
    StopsAtOpen at_open(real, state.Cancel, 3);
    StopsAtFirstFlush at_flush(real, state.Cancel);
    PosixDirectoryService directories;
    Services services{late ? static_cast<FileService&>(at_flush) : at_open, directories, dates, printer};
    backend.PushKeys("uc");
    const testing::ScopedCurrentDirectory inside(dir->path());
    try {
      RunProgram(screen, services, state);
      ADD_FAILURE() << "the run did not end";
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.Status, kExitStatusBreak);
    }
    // As at a key wait: "^C" at the cursor, after the notice's text.
    EXPECT_EQ(testing::CellText(backend.LastPresented(), 24, 9, 31), "Updating Directory Now.......^C");
    if (late) {
      EXPECT_NE(Now().List.find("New 0"), std::string::npos) << "the update did not end";
    } else {
      EXPECT_EQ(Now(), before);
    }
    ExpectNothingLeft();
  }
}

}  // namespace
}  // namespace kaldrex
