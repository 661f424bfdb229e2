// A directory removed after an update has found it and before its names are
// read. Read through its open handle it looks empty; the listing must say it
// is gone instead, and both ways of updating report it as a directory that
// cannot be read, named as the user named it.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <utility>

#include "app/batch_mode.h"
#include "app/program_run.h"
#include "platform/exit_status.h"
#include "platform/posix_directory_service.h"
#include "support/program_fixture.h"
#include "support/temp_dir.h"
#include "support/worksheet_writer.h"

namespace kaldrex {
namespace {

namespace fs = std::filesystem;

// Removes a directory just before it is listed.
class RemovedBeforeListing : public PosixDirectoryService {
 public:
  explicit RemovedBeforeListing(fs::path doomed) : Doomed_(std::move(doomed)) {}
  DirectoryListing ListDirectory(const std::string& path, const std::function<bool(std::string_view)>& wanted,
                                 const CancelToken* cancel, ListingVisitor* visitor) override {
    fs::remove_all(Doomed_);
    return PosixDirectoryService::ListDirectory(path, wanted, cancel, visitor);
  }

 private:
  fs::path Doomed_;
};

bool Shows(const CellGrid& cells, std::string_view text) {
  for (int row = 0; row < 25; ++row)
    if (cells.RowText(row).find(text) != std::string::npos) return true;
  return false;
}

TEST(RemovedDirectory, ListsAsGoneNotAsEmpty) {
  for (const unsigned threads : {1u, 4u}) {
    for (const bool removed : {false, true}) {
      SCOPED_TRACE(::testing::Message() << threads << " threads, " << (removed ? "removed" : "empty"));
      testing::TempDir base;
      const fs::path dir = base / "sheets";
      fs::create_directory(dir);
      const testing::ScopedCurrentDirectory inside(dir);
      if (removed) fs::remove(dir);
      PosixDirectoryService directories(threads);
      const DirectoryListing listing = directories.ListDirectory(
          ".", [](std::string_view) { return true; }, nullptr);
      EXPECT_TRUE(listing.Entries.empty());
      if (removed) {
        EXPECT_EQ(listing.Error, std::errc::no_such_file_or_directory);
      } else {
        EXPECT_FALSE(listing.Error) << listing.Error.message();
      }
    }
  }
}

TEST(RemovedDirectory, BatchUpdateExitsWithTheNameTheUserGave) {
  testing::TempDir base;
  // A name that would retitle a terminal if written raw.
  const fs::path dir = base / "\x1B]0;x\x07";
  fs::create_directory(dir);
  testing::WriteWorksheetFile(dir / "A.WK1", testing::TypicalWorksheet("a"));
  const testing::ScopedCurrentDirectory inside(dir);
  PosixFileService files;
  RemovedBeforeListing directories(dir);
  testing::FixedDateService dates;
  NoPrinter printer;
  Services services{files, directories, dates, printer};
  RunState state;
  state.NamedDir = dir.string();
  const std::string shown = base.path().string() + "/\\x1B]0;x\\x07";

  std::ostringstream out, err;
  EXPECT_EQ(RunBatchUpdate(services, state, false, {out, err}), kExitUsage);
  EXPECT_EQ(err.str(), "kaldrex: cannot read directory " + shown + ": No such file or directory\n");
  EXPECT_EQ(out.str(), "");

  std::ostringstream report_err;
  EXPECT_EQ(RunBatchReport(files, directories, state.NamedDir, ReportForm::kPrinterBytes, -1, report_err),
            kExitTrouble);
  EXPECT_EQ(report_err.str(), "kaldrex: no list file List123.Txt in " + shown + "\n");
}

TEST(RemovedDirectory, FullScreenUpdateShowsDirectoryNotReadAndEnds) {
  testing::ProgramFixture f;
  f.AddWorksheet("A.WK1", "a");
  RemovedBeforeListing directories(f.Dir.path());
  Services services{f.Files, directories, f.Dates, f.Printer};
  f.Backend.PushKeys(
      "c"
      "x");  // build the list; leave the notice
  int status = -1;
  {
    const testing::ScopedCurrentDirectory inside(f.Dir.path());
    f.State.StartDir = f.Dir.path().parent_path().string();
    status = RunProgram(f.Screen, services, f.State);
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(f.Backend.KeysLeft(), 0u);
  const CellGrid& notice = f.Backend.KeyScreens.back();
  EXPECT_TRUE(Shows(notice, " Directory Not Read "));
  EXPECT_TRUE(Shows(notice, f.Dir.path().string().substr(0, kDirectoryTextLength)));
  EXPECT_TRUE(Shows(notice, "Reason: No such file or directory"));
  EXPECT_FALSE(Shows(notice, "No Worksheet Files Found"));
  EXPECT_EQ(f.Text(0, 0, 8), "Thanks F");
}

}  // namespace
}  // namespace kaldrex
