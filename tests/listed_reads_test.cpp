// Worksheets opened on the word of the directory listing, through io_uring
// and by plain calls: what changed between the scan and the read is found at
// the read, refused when it is no regular file, and never waited on.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/description_extraction.h"
#include "catalogue/directory_scan.h"
#include "platform/file_descriptor.h"
#include "platform/posix_directory_service.h"
#include "platform/posix_file_service.h"
#include "platform/runtime_error.h"
#include "platform/uring_opener.h"
#include "support/fifo.h"
#include "support/fixed_date_service.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "support/worksheet_writer.h"
#include "worksheet/worksheet_reader.h"

namespace kaldrex {
namespace {

namespace fs = std::filesystem;
using Reads = PosixFileService::Reads;
using testing::WorksheetBuilder;

std::string Sheet(const std::string& label, std::size_t filler = 0) {
  WorksheetBuilder sheet;
  sheet.Beginning();
  if (filler > 0) sheet.Record(0x63, std::string(filler, 'z'));
  return sheet.Label(label).End().Bytes();
}

// What reading the table gave: the descriptions, or the run-time error.
std::string Outcome(PosixFileService& files, std::vector<WorksheetEntry> table) {
  try {
    ExtractDescriptions(files, table);
  } catch (const RuntimeError& error) {
    return FormatRuntimeErrorReport(error.Code, error.Site) + " " + error.Detail;
  }
  // The descriptions of the worksheets tested; the others are there only so
  // that a thread has files enough for a ring.
  std::string descriptions;
  for (const WorksheetEntry& entry : table)
    if (!entry.RealName.starts_with("PAD")) descriptions += entry.Description + ";";
  return descriptions;
}

class ListedReads : public ::testing::TestWithParam<Reads> {
 protected:
  // Enough worksheets besides those tested that reading them takes a ring
  // where the kernel allows it.
  void SetUp() override {
    for (std::size_t i = 0; i < PosixFileService::kRingWorthFiles; ++i)
      testing::WriteWorksheetFile(dir / ("PAD" + std::to_string(i) + ".WK1"), Sheet("Pad"));
  }

  // The scan's table of what dir holds now.
  std::vector<WorksheetEntry> Scan() {
    testing::FixedDateService dates;
    PosixDirectoryService directories;
    ScanResult scan = ScanWorksheets(directories, dates, kWorksheetPattern);
    EXPECT_FALSE(scan.Error);
    return std::move(scan.Table);
  }

  testing::TempDir dir;
  testing::ScopedCurrentDirectory inside{dir.path()};
  PosixFileService files{PosixFileService::Temporaries::kUnnamedWhereSupported, GetParam()};
};

TEST_P(ListedReads, AFifoOrDeviceSwappedInAfterTheScanIsRefusedAtOnce) {
  const std::string refused = "Runtime error 031 at 0002:0001. Worksheet: SWAPPED.WK1";
  // Small and large as scanned: read whole through a ring, or in blocks.
  for (const std::size_t filler : {std::size_t{0}, std::size_t{9000}}) {
    struct Case {
      const char* What;
      std::function<void()> Swap;
    };
    std::unique_ptr<testing::Fifo> fifo;
    FileDescriptor writer(-1);
    const std::vector<Case> cases = {
        {"a FIFO without a writer", [&] { fifo = std::make_unique<testing::Fifo>(dir / "SWAPPED.WK1"); }},
        {"a FIFO with a writer and no data",
         [&] {
           fifo = std::make_unique<testing::Fifo>(dir / "SWAPPED.WK1");
           writer = FileDescriptor(::open(fifo->path().c_str(), O_RDWR | O_NONBLOCK));
         }},
        {"a FIFO with the start of a worksheet in it",
         [&] {
           fifo = std::make_unique<testing::Fifo>(dir / "SWAPPED.WK1");
           writer = FileDescriptor(::open(fifo->path().c_str(), O_RDWR | O_NONBLOCK));
           const std::string start = WorksheetBuilder().Beginning().Bytes();
           ASSERT_EQ(::write(writer.get(), start.data(), start.size()), static_cast<ssize_t>(start.size()));
         }},
        {"/dev/null", [&] { fs::create_symlink("/dev/null", dir / "SWAPPED.WK1"); }},
        {"/dev/zero, which never ends", [&] { fs::create_symlink("/dev/zero", dir / "SWAPPED.WK1"); }},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.What) + (filler > 0 ? ", large" : ", small"));
      testing::WriteWorksheetFile(dir / "FIRST.WK1", Sheet("First"));
      testing::WriteWorksheetFile(dir / "SWAPPED.WK1", Sheet("Swapped", filler));
      const std::vector<WorksheetEntry> table = Scan();
      ASSERT_EQ(table.size(), 2 + PosixFileService::kRingWorthFiles);
      fs::remove(dir / "SWAPPED.WK1");
      c.Swap();
      std::string outcome;
      EXPECT_TRUE(testing::ReturnsAtOnce([&] { outcome = Outcome(files, table); }));
      EXPECT_EQ(outcome, refused);
      writer = FileDescriptor(-1);
      fifo.reset();
      fs::remove(dir / "SWAPPED.WK1");
    }
  }
}

TEST_P(ListedReads, AWorksheetChangedAfterTheScanIsReadAsItIsNow) {
  struct Case {
    const char* What;
    std::string Scanned;  // the bytes the scan saw
    std::string Read;     // the bytes there when it is read
    std::string Outcome;
  };
  const std::string cut = "Runtime error 100 at 0002:0002. Worksheet: SHEET.WK1";
  const std::vector<Case> cases = {
      {"grown, its label past what the scan saw", WorksheetBuilder().Beginning().Bytes(), Sheet("Grown", 100),
       "Grown;"},
      {"grown past the first read", Sheet("Old"), Sheet("Far out", 20'000), "Far out;"},
      {"shrunk before its label", Sheet("Gone", 100), WorksheetBuilder().Beginning().Bytes(), cut},
      {"large, its label beyond the first blocks", Sheet("Deep", 30'000), Sheet("Deep", 30'000), "Deep;"},
      {"empty when scanned", "", Sheet("Filled"), "Filled;"},
      {"emptied", Sheet("Emptied"), "", cut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    testing::WriteWorksheetFile(dir / "SHEET.WK1", c.Scanned);
    const std::vector<WorksheetEntry> table = Scan();
    ASSERT_EQ(table.size(), 1 + PosixFileService::kRingWorthFiles);
    // Rewritten in place: the same file, as a program saving it would leave it.
    testing::WriteWorksheetFile(dir / "SHEET.WK1", c.Read);
    EXPECT_EQ(Outcome(files, table), c.Outcome);
  }
}

INSTANTIATE_TEST_SUITE_P(Reads, ListedReads, ::testing::Values(Reads::kIoUringWhereAllowed, Reads::kPlain),
                         [](const ::testing::TestParamInfo<Reads>& info) {
                           return info.param == Reads::kPlain ? "Plain" : "IoUring";
                         });

std::string ReadAll(InputFile& file) {
  std::string bytes;
  char buffer[1000];
  for (ReadResult read = file.Read(buffer, sizeof buffer); read.Count > 0; read = file.Read(buffer, sizeof buffer)) {
    EXPECT_FALSE(read.Error);
    bytes.append(buffer, read.Count);
  }
  return bytes;
}

TEST(IoUringOpener, ReadsWhatIsThereAndTellsWhyAnOpenFailed) {
  // Nothing to show where the kernel or the build has none: the tests above
  // then read by plain calls both times.
  if (!MakeUringOpener(AT_FDCWD)) GTEST_SKIP() << "no io_uring with opens into fixed-file slots here";
  testing::TempDir dir;
  const std::string small = Sheet("Through the ring");
  const std::string large = Sheet("Partly", 6000);
  testing::WriteWorksheetFile(dir / "SMALL.WK1", small);
  testing::WriteWorksheetFile(dir / "LARGE.WK1", large);
  const std::unique_ptr<FileOpener> opener = MakeUringOpener(AT_FDCWD);
  for (int round = 0; round < 3; ++round) {  // one slot, used over and over
    OpenedFile opened = opener->Open((dir / "SMALL.WK1").string(), static_cast<std::int64_t>(small.size()));
    ASSERT_FALSE(opened.Error);
    EXPECT_EQ(ReadAll(*opened.File), small);
    opened = opener->Open((dir / "LARGE.WK1").string(), static_cast<std::int64_t>(large.size()));
    ASSERT_FALSE(opened.Error);
    EXPECT_EQ(ReadAll(*opened.File), large);
    EXPECT_EQ(opener->Open((dir / "NONE.WK1").string(), 40).Error, std::errc::no_such_file_or_directory);
    EXPECT_EQ(opener->Open((dir / "SMALL.WK1/X.WK1").string(), 40).Error, std::errc::not_a_directory);
  }
}

TEST(IoUringOpener, TheEnvironmentForcesPlainCallsWithAnyValueButEmptyOrZero) {
  const std::pair<const char*, Reads> cases[] = {
      {"", Reads::kIoUringWhereAllowed},
      {"0", Reads::kIoUringWhereAllowed},
      {"1", Reads::kPlain},
      {"yes", Reads::kPlain},
      {"00", Reads::kPlain},
  };
  for (const auto& [value, reads] : cases) {
    const testing::ScopedEnvironment set(kNoIoUringVariable, value);
    EXPECT_EQ(ReadsFromEnvironment(), reads) << '"' << value << '"';
  }
}

}  // namespace
}  // namespace kaldrex
