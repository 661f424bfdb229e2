// Reading worksheets on several threads when files or memory run short: the
// outcome is that of reading them on one thread, whether the shortage comes
// of the other readers (then they take the work over) or not.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/description_extraction.h"
#include "platform/posix_file_service.h"
#include "platform/runtime_error.h"
#include "platform/thread_count.h"
#include "support/memory_input_file.h"
#include "support/read_only_file_service.h"
#include "support/sanitizers.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/worksheet_writer.h"

namespace kaldrex {
namespace {

namespace fs = std::filesystem;
using testing::WorksheetBuilder;

enum class Shortage { kTooManyFiles, kTooManyInSystem, kNoMemory, kNoHeap };

const char* NameOf(Shortage shortage) {
  switch (shortage) {
    case Shortage::kTooManyFiles:
      return "EMFILE";
    case Shortage::kTooManyInSystem:
      return "ENFILE";
    case Shortage::kNoMemory:
      return "ENOMEM";
    case Shortage::kNoHeap:
      return "bad_alloc";
  }
  return "?";
}

// Worksheets in memory, safe to open from several threads, whose opens fail
// for want of resources while most_open files are open already. Each file
// keeps its reader a moment at its first read, so readers overlap.
class LimitedFileService : public testing::ReadOnlyFileService {
 public:
  LimitedFileService(const std::map<std::string, std::string>& files, int most_open, Shortage shortage)
      : Files_(files), MostOpen_(most_open), Shortage_(shortage) {}

  OpenedFile OpenForReading(const std::string& name) override {
    if (OpenNow_.fetch_add(1) >= MostOpen_) {
      OpenNow_.fetch_sub(1);
      Refused.fetch_add(1);
      switch (Shortage_) {
        case Shortage::kTooManyFiles:
          return {nullptr, std::make_error_code(std::errc::too_many_files_open)};
        case Shortage::kTooManyInSystem:
          return {nullptr, std::make_error_code(std::errc::too_many_files_open_in_system)};
        case Shortage::kNoMemory:
          return {nullptr, std::make_error_code(std::errc::not_enough_memory)};
        case Shortage::kNoHeap:
          throw std::bad_alloc();
      }
    }
    const auto found = Files_.find(name);
    if (found == Files_.end()) {
      OpenNow_.fetch_sub(1);
      return {nullptr, std::make_error_code(std::errc::no_such_file_or_directory)};
    }
    return {std::make_unique<HeldFile>(found->second, OpenNow_), {}};
  }
  FileContents ReadWholeFile(const std::string&) override {
    return {{}, std::make_error_code(std::errc::no_such_file_or_directory)};
  }

  std::atomic<int> Refused{0};

 private:
  class HeldFile : public testing::MemoryInputFile {
   public:
    HeldFile(const std::string& bytes, std::atomic<int>& open_now) : MemoryInputFile(bytes), OpenNow_(open_now) {}
    ~HeldFile() override { OpenNow_.fetch_sub(1); }
    ReadResult Read(char* buffer, std::size_t size) override {
      if (!Waited_) std::this_thread::sleep_for(std::chrono::microseconds(200));
      Waited_ = true;
      return MemoryInputFile::Read(buffer, size);
    }

   private:
    std::atomic<int>& OpenNow_;
    bool Waited_ = false;
  };

  const std::map<std::string, std::string>& Files_;
  const int MostOpen_;
  const Shortage Shortage_;
  std::atomic<int> OpenNow_{0};
};

constexpr unsigned kReaders = 8;
constexpr std::size_t kSheets = 400;

class ShortOfResources : public ::testing::Test {
 protected:
  ShortOfResources() {
    for (std::size_t i = 0; i < kSheets; ++i) {
      const std::string name = "S" + std::to_string(i) + ".WK1";
      files[name] = WorksheetBuilder().Beginning().Label("Sheet " + std::to_string(i)).End().Bytes();
      WorksheetEntry& entry = table.emplace_back();
      entry.Name = name;
      entry.IsNew = true;
    }
  }

  // The descriptions as one reader reads them, which is never short.
  std::vector<WorksheetEntry> ReadInTurn() {
    LimitedFileService one_at_a_time(files, 1, Shortage::kTooManyFiles);
    std::vector<WorksheetEntry> read = table;
    ExtractDescriptions(one_at_a_time, read);
    return read;
  }

  std::map<std::string, std::string> files;
  std::vector<WorksheetEntry> table;
};

// What a run ended with: the run-time error report, "out of memory", or none.
std::string FailureOf(FileService& service, std::vector<WorksheetEntry> table, unsigned threads) {
  try {
    ExtractDescriptions(service, table, {.Threads = threads});
  } catch (const RuntimeError& error) {
    return FormatRuntimeErrorReport(error.Code, error.Site) + " " + error.Detail;
  } catch (const std::bad_alloc&) {
    return "out of memory";
  }
  return "none";
}

constexpr Shortage kShortages[] = {Shortage::kTooManyFiles, Shortage::kTooManyInSystem, Shortage::kNoMemory,
                                   Shortage::kNoHeap};

TEST_F(ShortOfResources, ReadersThatFindNoRoomLeaveTheirWorksheetsToTheOthers) {
  const std::vector<WorksheetEntry> expected = ReadInTurn();
  for (const Shortage shortage : kShortages) {
    for (const int most_open : {1, 3}) {
      LimitedFileService limited(files, most_open, shortage);
      std::vector<WorksheetEntry> read = table;
      EXPECT_EQ(ExtractDescriptions(limited, read, {.Threads = kReaders}), kSheets) << NameOf(shortage);
      EXPECT_EQ(read, expected) << NameOf(shortage) << ", " << most_open << " open at most";
      EXPECT_GT(limited.Refused.load(), 0) << "no reader was ever short: " << NameOf(shortage);
    }
  }
}

TEST_F(ShortOfResources, ForTheLastReaderTheShortageIsTheWorksheetsFailure) {
  // Nothing can be opened at all: every thread but one gives up, and the last
  // fails on the first worksheet as one thread does.
  const std::string first = "Worksheet: " + table.front().Name;
  struct Case {
    Shortage Kind;
    std::string Failure;
  };
  const Case cases[] = {
      {Shortage::kTooManyFiles, "Runtime error 004 at 0002:0001. " + first},
      {Shortage::kTooManyInSystem, "Runtime error 004 at 0002:0001. " + first},
      {Shortage::kNoMemory, "Runtime error 008 at 0002:0001. " + first},
      {Shortage::kNoHeap, "out of memory"},
  };
  for (const Case& c : cases) {
    LimitedFileService none_open(files, 0, c.Kind);
    EXPECT_EQ(FailureOf(none_open, table, 1), c.Failure) << NameOf(c.Kind);
    EXPECT_EQ(FailureOf(none_open, table, kReaders), c.Failure) << NameOf(c.Kind);
  }
}

TEST_F(ShortOfResources, TheFirstFailureInTableOrderIsReportedWhateverGaveUp) {
  // A cut worksheet, and a missing one after it, among readers short of files.
  files[table[kSheets / 2].Name] = WorksheetBuilder().Beginning().Header(testing::kRecordNumber, 13).Raw("12").Bytes();
  files.erase(table[kSheets / 2 + 30].Name);
  LimitedFileService one_at_a_time(files, 1, Shortage::kTooManyFiles);
  const std::string expected = FailureOf(one_at_a_time, table, 1);
  ASSERT_EQ(expected, "Runtime error 100 at 0002:0002. Worksheet: " + table[kSheets / 2].Name);
  for (int run = 0; run < 10; ++run) {
    LimitedFileService limited(files, 2, Shortage::kTooManyFiles);
    EXPECT_EQ(FailureOf(limited, table, kReaders), expected) << "run " << run;
  }
}

// The real program under a limit, with one thread and with many.
class LimitedUpdate : public ::testing::Test {
 protected:
  // Worksheets with a long record before their label, read a block at a
  // time, so that the threads' files are open together; some long names.
  LimitedUpdate() {
    for (std::size_t i = 0; i < 300; ++i) {
      const std::string number = std::to_string(i);
      const std::string name = i % 4 == 0 ? "Quarterly report " + number + ".wk1" : "S" + number + ".WK1";
      testing::WriteWorksheetFile(dir / name, WorksheetBuilder()
                                                  .Beginning()
                                                  .Record(0x63, std::string(60'000 + i, 'z'))
                                                  .Label("Sheet " + number)
                                                  .End()
                                                  .Bytes());
    }
  }

  struct Outcome {
    int Status = -1;
    std::string Summary;
    std::string ListButDate;  // the list file without its last line, the date
  };

  Outcome Update(const char* threads, const char* no_io_uring, testing::ProcessOptions options) {
    fs::remove(dir / "List123.Txt");
    fs::remove(dir / ".List123.Names");
    options.Environment = {{std::string(kThreadsVariable), threads}, {std::string(kNoIoUringVariable), no_io_uring}};
    const testing::ProcessResult result = testing::RunProgramBinary({"--update", dir.path().string()}, options);
    EXPECT_FALSE(result.TimedOut);
    std::ifstream in(dir / "List123.Txt", std::ios::binary);
    std::string list{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t date_line = list.rfind("\r\n", list.size() >= 2 ? list.size() - 3 : 0);
    list.resize(date_line == std::string::npos ? 0 : date_line);
    return {result.Status, result.Out + result.Err, list};
  }

  testing::TempDir dir;
};

TEST_F(LimitedUpdate, OneThreadAndManyGiveTheSameCatalogue) {
  struct Case {
    const char* What;
    testing::ProcessOptions Options;
  };
  // The limits cap the thread count (at 16 open files to a thread or two, at
  // 24 to several); a reader that runs short all the same hands its
  // worksheet back, which the ShortOfResources tests show on every path.
  std::vector<Case> cases = {{"16 open files", {.OpenFilesLimit = 16}}, {"24 open files", {.OpenFilesLimit = 24}}};
  if (!testing::kUnderAddressSanitizer) {
    cases.push_back({"40 MiB of address space", {.AddressSpaceLimit = 40L << 20}});
    cases.push_back({"200 MiB of address space", {.AddressSpaceLimit = 200L << 20}});
  }
  // Read through io_uring where the kernel allows it, and forced to plain calls.
  for (const char* no_io_uring : {"0", "1"}) {
    for (const Case& c : cases) {
      const std::string what = std::string(c.What) + ", " + kNoIoUringVariable + "=" + no_io_uring;
      const Outcome alone = Update("1", no_io_uring, c.Options);
      ASSERT_EQ(alone.Status, 0) << what << ": " << alone.Summary;
      ASSERT_EQ(alone.Summary, "300 worksheets: 300 read, 0 kept, 0 dropped\n") << what;
      ASSERT_NE(alone.ListButDate.find("Sheet 299"), std::string::npos) << what;
      for (int run = 0; run < 3; ++run) {
        const Outcome many = Update("16", no_io_uring, c.Options);
        EXPECT_EQ(many.Status, 0) << what << ": " << many.Summary;
        EXPECT_EQ(many.Summary, alone.Summary) << what;
        EXPECT_EQ(many.ListButDate, alone.ListButDate) << what;
      }
    }
  }
}

}  // namespace
}  // namespace kaldrex
