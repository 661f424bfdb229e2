// Updates with many threads against the same updates with one: the same scan
// tables, byte for byte the same list files, and the same first failure.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/update_steps.h"
#include "catalogue/description_extraction.h"
#include "catalogue/directory_scan.h"
#include "platform/posix_directory_service.h"
#include "platform/posix_file_service.h"
#include "platform/printer.h"
#include "platform/runtime_error.h"
#include "support/fixed_date_service.h"
#include "support/temp_dir.h"
#include "support/worksheet_writer.h"
#include "worksheet/worksheet_reader.h"

namespace kaldrex {
namespace {

namespace fs = std::filesystem;
using testing::FixedDateService;
using testing::ScopedCurrentDirectory;
using testing::TempDir;
using testing::WorksheetBuilder;

constexpr unsigned kManyThreads = 8;
// Enough worksheets that every one of kManyThreads threads gets a share of
// both the scan and the reads.
constexpr std::size_t kWorksheets = 2400;

// Every kind of name the scan meets: 8.3 names in either case, names that get
// aliases, two names differing only in case; labels of every length, some
// sheets without one; dates over some years. Now and then an entry the scan
// drops: a dangling link, a subdirectory.
void WriteWorksheets(const fs::path& directory, std::size_t first, std::size_t count) {
  for (std::size_t i = first; i < first + count; ++i) {
    const std::string number = std::to_string(i);
    std::string name;
    switch (i % 6) {
      case 0:
        name = "B" + number + ".WK1";
        break;
      case 1:
        name = "sales" + number + ".wk1";
        break;
      case 2:
        name = "Quarterly report " + number + ".wk1";
        break;
      case 3:
        name = "M" + number + ".Wk1";
        break;
      case 4:
        name = "Dup" + number + ".wk1";
        break;
      default:
        name = "DUP" + std::to_string(i - 1) + ".WK1";
        break;
    }
    WorksheetBuilder sheet;
    sheet.Beginning();
    for (std::size_t cell = 0; cell < i % 7; ++cell) sheet.Number(static_cast<double>(cell), 0, 0);
    if (i % 13 != 0) sheet.Label(std::string(i % 3, ' ') + "Sheet " + number + std::string(i % 61, 'x'), '^');
    const fs::path path = directory / name;
    testing::WriteWorksheetFile(path, sheet.End().Bytes());
    const timespec when{static_cast<time_t>(1'500'000'000 + (i * 7919 % 2000) * 86'400), 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    if (i % 97 == 0) fs::create_symlink("nowhere" + number + ".wk1", directory / ("GONE" + number + ".WK1"));
    if (i % 211 == 0) fs::create_directory(directory / ("DIR" + number + ".WK1"));
  }
}

std::string ReadFileBytes(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using Reads = PosixFileService::Reads;

// One update as the program runs it, with the given thread count, reading
// the worksheets through io_uring where the kernel allows it or by plain calls.
struct Updater {
  explicit Updater(unsigned threads, Reads reads = Reads::kIoUringWhereAllowed)
      : files(PosixFileService::Temporaries::kUnnamedWhereSupported, reads), directories(threads) {
    state.Threads = threads;
  }

  std::string Update(UpdateMode mode) {
    state.Mode = mode;
    PendingUpdate pending = ScanForUpdate(state, services, LocateCatalogue(directories, "."), &state.Cancel);
    EXPECT_FALSE(pending.Outcome.ScanError);
    const UpdateSummary summary = FinishUpdate(std::move(pending), services);
    EXPECT_FALSE(summary.WriteError);
    names = ReadFileBytes(".List123.Names");
    return ReadFileBytes("List123.Txt");
  }

  std::string names;  // the names file the last update wrote
  PosixFileService files;
  PosixDirectoryService directories;
  FixedDateService dates;
  NoPrinter printer;
  Services services{files, directories, dates, printer};
  RunState state;
};

// A directory service that notes whether its last listing was asked to have
// the entries read as they are examined.
class VisitorNoted : public DirectoryService {
 public:
  explicit VisitorNoted(DirectoryService& inner) : Inner_(inner) {}
  CurrentPath CurrentDirectory() override { return Inner_.CurrentDirectory(); }
  std::error_code ChangeDirectory(const std::string& path) override { return Inner_.ChangeDirectory(path); }
  DirectoryListing ListDirectory(const std::string& path, const std::function<bool(std::string_view)>& wanted,
                                 const CancelToken* cancel, ListingVisitor* visitor) override {
    WithVisitor = visitor != nullptr;
    return Inner_.ListDirectory(path, wanted, cancel, visitor);
  }

  bool WithVisitor = false;

 private:
  DirectoryService& Inner_;
};

class ParallelUpdate : public ::testing::Test {
 protected:
  void SetUp() override { WriteWorksheets(dir.path(), 0, kWorksheets); }

  TempDir dir;
  ScopedCurrentDirectory inside{dir.path()};
};

// The same, reading through io_uring (where the kernel allows it) and by
// plain calls.
class ParallelReads : public ParallelUpdate, public ::testing::WithParamInterface<Reads> {};

INSTANTIATE_TEST_SUITE_P(Reads, ParallelReads, ::testing::Values(Reads::kIoUringWhereAllowed, Reads::kPlain),
                         [](const ::testing::TestParamInfo<Reads>& info) {
                           return info.param == Reads::kPlain ? "Plain" : "IoUring";
                         });

TEST_F(ParallelUpdate, ScanTablesAreTheSameWithAnyThreadCount) {
  FixedDateService dates;
  PosixDirectoryService one(1);
  const ScanResult alone = ScanWorksheets(one, dates, kWorksheetPattern);
  ASSERT_FALSE(alone.Error);
  ASSERT_EQ(alone.Table.size(), kWorksheets);
  struct Case {
    unsigned threads;
    std::size_t most_reserved;  // fewer than the directory holds: the rest is listed after the first part
  };
  for (const Case c : {Case{2, PosixDirectoryService::kMostReserved}, Case{kManyThreads, 1000},
                       Case{kManyThreads, PosixDirectoryService::kMostReserved}, Case{64, 600}}) {
    PosixDirectoryService many(c.threads, c.most_reserved);
    const ScanResult shared = ScanWorksheets(many, dates, kWorksheetPattern, {}, c.threads);
    EXPECT_EQ(shared.Table, alone.Table) << c.threads << " threads, room for " << c.most_reserved;
    EXPECT_EQ(shared.TodayText, alone.TodayText);
  }
}

TEST_P(ParallelReads, ListFilesAreByteIdenticalWithOneThreadAndWithMany) {
  Updater one(1, GetParam()), many(kManyThreads, GetParam());
  const std::string complete = one.Update(UpdateMode::kComplete);
  EXPECT_EQ(many.Update(UpdateMode::kComplete), complete);
  EXPECT_EQ(many.Update(UpdateMode::kComplete), complete);
  EXPECT_EQ(many.names, one.names);

  // An incremental update from the same stored list: some worksheets gone,
  // some new, some edited (their stored descriptions stay).
  for (std::size_t i = 0; i < kWorksheets; i += 17) fs::remove(dir / ("B" + std::to_string(i) + ".WK1"));
  WriteWorksheets(dir.path(), kWorksheets, 300);
  testing::WriteWorksheetFile(dir / "sales1.wk1", WorksheetBuilder().Label("Edited").End().Bytes());
  const std::string incremental = one.Update(UpdateMode::kIncremental);
  EXPECT_NE(incremental, complete);
  EXPECT_NE(incremental.find("Sheet 1x"), std::string::npos);  // sales1.wk1 kept its stored description
  // Each run finds the names file of the one before beside the list it
  // starts from: its previous records tell the lines apart as well.
  for (int run = 0; run < 3; ++run) {
    dir.WriteFile("List123.Txt", complete);
    EXPECT_EQ(many.Update(UpdateMode::kIncremental), incremental) << "run " << run;
    EXPECT_EQ(many.names, one.names) << "run " << run;
  }
}

// With no list yet, nothing is carried over: every worksheet is read, from
// while the directory is listed, and the files are those of a complete
// update, a names file left from before or not.
TEST_P(ParallelReads, AFirstIncrementalUpdateReadsWhileListingAndWritesWhatACompleteOneDoes) {
  Updater one(1, GetParam()), many(kManyThreads, GetParam());
  const std::string complete = one.Update(UpdateMode::kComplete);
  const std::string complete_names = one.names;
  for (const bool names_left : {false, true}) {
    for (Updater* updater : {&one, &many}) {
      fs::remove("List123.Txt");
      if (!names_left) fs::remove(".List123.Names");
      EXPECT_EQ(updater->Update(UpdateMode::kIncremental), complete) << updater->state.Threads << names_left;
      EXPECT_EQ(updater->names, complete_names) << updater->state.Threads << names_left;
    }
  }
  // How many are read while listed depends on how soon the listing ends;
  // that the listing is asked to have them read does not.
  many.state.Mode = UpdateMode::kIncremental;
  VisitorNoted noted(many.directories);
  Services services{many.files, noted, many.dates, many.printer};
  const auto first_update = [&] {
    PendingUpdate pending = ScanForUpdate(many.state, services, LocateCatalogue(noted, "."), nullptr);
    return FinishUpdate(std::move(pending), services);
  };
  fs::remove("List123.Txt");
  const UpdateSummary summary = first_update();
  EXPECT_TRUE(noted.WithVisitor);
  EXPECT_EQ(summary.Read, kWorksheets);
  EXPECT_EQ(summary.Kept, 0u);
  EXPECT_EQ(ReadFileBytes("List123.Txt"), complete);
  // With a stored list, what it carries over is not opened.
  EXPECT_EQ(first_update().Kept, kWorksheets);
  EXPECT_FALSE(noted.WithVisitor);
}

TEST_F(ParallelUpdate, ReadingByPlainCallsWritesTheFilesTheRingDoes) {
  Updater ring(kManyThreads, Reads::kIoUringWhereAllowed), plain_one(1, Reads::kPlain),
      plain_many(kManyThreads, Reads::kPlain);
  const std::string complete = ring.Update(UpdateMode::kComplete);
  EXPECT_EQ(plain_one.Update(UpdateMode::kComplete), complete);
  EXPECT_EQ(plain_one.names, ring.names);
  EXPECT_EQ(plain_many.Update(UpdateMode::kComplete), complete);
  EXPECT_EQ(plain_many.names, ring.names);
  // New worksheets read in an incremental update, some larger than a first read.
  WriteWorksheets(dir.path(), kWorksheets, 200);
  testing::WriteWorksheetFile(
      dir / "LARGE.WK1",
      WorksheetBuilder().Beginning().Record(0x63, std::string(9000, 'z')).Label("Far").End().Bytes());
  const std::string incremental = ring.Update(UpdateMode::kIncremental);
  EXPECT_NE(incremental.find("Far"), std::string::npos);
  dir.WriteFile("List123.Txt", complete);
  dir.WriteFile(".List123.Names", plain_many.names);
  EXPECT_EQ(plain_many.Update(UpdateMode::kIncremental), incremental);
  EXPECT_EQ(plain_many.names, ring.names);
}

// A complete update reads worksheets while the directory is still listed;
// a failure met then counts in its turn, as when they are read after.
TEST_P(ParallelReads, AFailureMetWhileListingIsTheFirstInScanOrder) {
  FixedDateService dates;
  PosixDirectoryService directories(1);
  const std::vector<WorksheetEntry> table = ScanWorksheets(directories, dates, kWorksheetPattern).Table;
  ASSERT_EQ(table.size(), kWorksheets);
  // Damaged in two places; which of them a thread meets first varies.
  dir.WriteFile(table[kWorksheets / 3].RealName, "");
  dir.WriteFile(table[kWorksheets - 7].RealName, std::string(3, '\0'));
  const auto failure_of = [](Updater& updater) {
    updater.state.Mode = UpdateMode::kComplete;
    try {
      PendingUpdate pending =
          ScanForUpdate(updater.state, updater.services, LocateCatalogue(updater.directories, "."), nullptr);
      (void)FinishUpdate(std::move(pending), updater.services);
    } catch (const RuntimeError& error) {
      return FormatRuntimeErrorReport(error.Code, error.Site) + " " + error.Detail;
    }
    return std::string("no failure");
  };
  Updater one(1, GetParam());
  const std::string expected = failure_of(one);
  EXPECT_EQ(expected, "Runtime error 100 at 0002:0002. Worksheet: " + table[kWorksheets / 3].RealName);
  for (int run = 0; run < 5; ++run) {
    Updater many(kManyThreads, GetParam());
    EXPECT_EQ(failure_of(many), expected) << "run " << run;
  }
  EXPECT_FALSE(fs::exists(dir / "List123.Txt"));
}

// Real files, where opening the worksheet named held waits until the opening
// of the one named first_to_fail has returned.
class HeldFileService : public PosixFileService {
 public:
  HeldFileService(std::string held, std::string first_to_fail, Reads reads)
      : PosixFileService(Temporaries::kUnnamedWhereSupported, reads),
        Held_(std::move(held)),
        FirstToFail_(std::move(first_to_fail)),
        Released_(Release_.get_future()) {}

  std::unique_ptr<FileOpener> OpenerForThread(std::size_t files) override {
    return std::make_unique<HeldOpener>(*this, PosixFileService::OpenerForThread(files));
  }

  bool WasReleased = false;  // read once the reading is over

 private:
  class HeldOpener : public FileOpener {
   public:
    HeldOpener(HeldFileService& files, std::unique_ptr<FileOpener> inner) : Files_(files), Inner_(std::move(inner)) {}
    OpenedFile Open(const std::string& name, std::int64_t listed_size) override {
      // The wait is bounded only so that a fault cannot hang the suite.
      if (name == Files_.Held_)
        Files_.WasReleased = Files_.Released_.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
      OpenedFile opened = Inner_->Open(name, listed_size);
      if (name == Files_.FirstToFail_) std::call_once(Files_.Once_, [this] { Files_.Release_.set_value(); });
      return opened;
    }

   private:
    HeldFileService& Files_;
    std::unique_ptr<FileOpener> Inner_;
  };

  std::string Held_;
  std::string FirstToFail_;
  std::promise<void> Release_;
  std::once_flag Once_;
  std::future<void> Released_;
};

struct Failure {
  int Code = 0;
  FailureSite Site;
  std::string Detail;
};

Failure FailureOf(FileService& files, std::vector<WorksheetEntry> table, unsigned threads) {
  try {
    ExtractDescriptions(files, table, {.Threads = threads});
  } catch (const RuntimeError& error) {
    return {error.Code, error.Site, error.Detail};
  }
  ADD_FAILURE() << "every worksheet was read";
  return {};
}

void ExpectSame(const Failure& actual, const Failure& expected, const std::string& what) {
  EXPECT_EQ(actual.Code, expected.Code) << what;
  EXPECT_EQ(actual.Site.Segment, expected.Site.Segment) << what;
  EXPECT_EQ(actual.Site.Offset, expected.Site.Offset) << what;
  EXPECT_EQ(actual.Detail, expected.Detail) << what;
}

TEST_P(ParallelReads, TheFirstDamagedWorksheetInScanOrderIsReportedEveryTime) {
  FixedDateService dates;
  PosixDirectoryService directories(kManyThreads);
  const std::vector<WorksheetEntry> table = ScanWorksheets(directories, dates, kWorksheetPattern).Table;
  ASSERT_EQ(table.size(), kWorksheets);
  // The earlier one is cut short after a long record, so it fails late; the
  // later one is removed after the scan, so it fails at once.
  const std::size_t earlier_at = kWorksheets / 2 + 1;
  const std::string& earlier = table[earlier_at].RealName;
  const std::string& later = table[earlier_at + 40].RealName;
  testing::WriteWorksheetFile(dir / earlier, WorksheetBuilder()
                                                 .Beginning()
                                                 .Record(0x63, std::string(60'000, 'z'))
                                                 .Header(testing::kRecordNumber, 13)
                                                 .Raw("12")
                                                 .Bytes());
  fs::remove(dir / later);

  PosixFileService files(PosixFileService::Temporaries::kUnnamedWhereSupported, GetParam());
  const Failure expected = FailureOf(files, table, 1);
  ExpectSame(expected, {kErrorReadPastEnd, kSiteWorksheetRead, "Worksheet: " + earlier}, "one thread");

  for (int run = 0; run < 20; ++run) ExpectSame(FailureOf(files, table, kManyThreads), expected, "free run");
  // The later worksheet made to fail first: the reading of the good worksheet
  // before the earlier one (most likely claimed together with it) waits
  // until then, so the earlier one is read only after the later one failed.
  for (int run = 0; run < 3; ++run) {
    HeldFileService held(table[earlier_at - 1].RealName, later, GetParam());
    ExpectSame(FailureOf(held, table, kManyThreads), expected, "held run");
    EXPECT_TRUE(held.WasReleased) << "the later worksheet was not opened while the held one waited";
  }
}

}  // namespace
}  // namespace kaldrex
