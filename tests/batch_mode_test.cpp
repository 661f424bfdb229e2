// The batch modes, run as the real program in a child process, against the
// full-screen program run headless on the same directory.

#include <gtest/gtest.h>

#include <filesystem>

#include "browser/catalogue_report.h"
#include "platform/system_date_service.h"
#include "support/program_fixture.h"
#include "support/subprocess.h"
#include "support/worksheet_writer.h"

namespace kaldrex {
namespace {

using testing::ProcessOptions;
using testing::ProcessResult;
using testing::ProgramFixture;
using testing::RunProgramBinary;

constexpr std::uint8_t kEsc = 27;

class BatchMode : public ::testing::Test {
 protected:
  BatchMode() {
    f.dates.today = SystemDateService().Today();  // the child process dates its list by the real clock
    f.AddWorksheet("BUDGET.WK1", "Budget 1991");
    f.AddWorksheet("sales.wk1", "Sales plan");
    f.AddWorksheet("Quarterly Report 2024.wk1", "Quarter");
  }
  ProcessResult Batch(std::vector<std::string> arguments, ProcessOptions options = {}) {
    arguments.push_back(f.dir.path().string());
    return RunProgramBinary(arguments, options);
  }
  ProgramFixture f;
};

TEST_F(BatchMode, CompleteUpdateWritesWhatTheScreenUpdateWrites) {
  f.backend.PushKeys("c");
  f.backend.PushKey(kEsc);
  ASSERT_EQ(f.Run(), 0);
  const std::string from_screen = f.ListFile();
  std::filesystem::remove(f.dir / "List123.Txt");

  const ProcessResult batch = Batch({"--update", "--complete"});
  EXPECT_EQ(batch.status, 0) << batch.err;
  EXPECT_EQ(f.ListFile(), from_screen);
  EXPECT_EQ(batch.out, "3 worksheets: 3 read, 0 kept, 0 dropped\n");
  EXPECT_EQ(batch.err, "");
}

TEST_F(BatchMode, IncrementalUpdateWritesWhatTheScreenUpdateWrites) {
  ASSERT_EQ(Batch({"--update", "--complete"}).status, 0);
  const std::string stored = f.ListFile();
  f.AddWorksheet("BUDGET.WK1", "Budget 1992");  // edited: the stored description stays
  f.AddWorksheet("NEW.WK1", "Brand new");
  std::filesystem::remove(f.dir / "sales.wk1");

  f.backend.PushKeys("ui");
  f.backend.PushKey(kEsc);
  ASSERT_EQ(f.Run(), 0);
  const std::string from_screen = f.ListFile();
  EXPECT_NE(from_screen.find("Budget 1991"), std::string::npos);
  EXPECT_NE(from_screen.find("Brand new"), std::string::npos);

  f.dir.WriteFile("List123.Txt", stored);
  const ProcessResult batch = Batch({"--update"});
  EXPECT_EQ(batch.status, 0) << batch.err;
  EXPECT_EQ(f.ListFile(), from_screen);
  EXPECT_EQ(batch.out, "3 worksheets: 1 read, 2 kept, 1 dropped\n");
}

TEST_F(BatchMode, ReportIsWhatThePrinterGets) {
  ASSERT_EQ(Batch({"--update"}).status, 0);
  f.backend.PushKeys("p");
  f.backend.PushKey(kEsc);
  ASSERT_EQ(f.Run(), 0);
  ASSERT_EQ(f.printer.jobs.size(), 1u);
  const ProcessResult report = Batch({"--report"});
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_EQ(report.out, f.printer.jobs[0]);
  std::size_t lines = 0;
  for (std::size_t at = report.out.find("\r\n"); at != std::string::npos; at = report.out.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 66u);
}

TEST_F(BatchMode, FailuresHaveTheirStatusesAndLeaveTheListAlone) {
  ASSERT_EQ(Batch({"--update"}).status, 0);
  const std::string stored = f.ListFile();

  // The list file cannot be written: the reason, status 1, the old file whole.
  f.AddWorksheet("MORE.WK1", "more");
  ProcessOptions limited;
  limited.file_size_limit = 64;
  const ProcessResult unwritable = Batch({"--update", "--complete"}, limited);
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("could not be written"), std::string::npos) << unwritable.err;
  EXPECT_EQ(f.ListFile(), stored);

  // A worksheet that ends too soon: the run-time error report and its code.
  f.dir.WriteFile("CUT.WK1", std::string("\x00\x00\x02", 3));
  const ProcessResult fatal = Batch({"--update"});
  EXPECT_EQ(fatal.status, 100);
  EXPECT_EQ(fatal.err, "Runtime error 100 at 0002:0002.\nWorksheet: CUT.WK1\n");
  EXPECT_EQ(f.ListFile(), stored);
  std::filesystem::remove(f.dir / "CUT.WK1");

  // No worksheets: the message with the directory, status 1.
  for (const char* name : {"BUDGET.WK1", "sales.wk1", "Quarterly Report 2024.wk1", "MORE.WK1"})
    std::filesystem::remove(f.dir / name);
  const ProcessResult none = Batch({"--update"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find(f.dir.path().string()), std::string::npos);
  EXPECT_NE(none.err.find("No Worksheet Files Found"), std::string::npos);
  EXPECT_EQ(f.ListFile(), stored);
}

TEST(BatchModeCommandLine, StatusesOfTheCommandLine) {
  testing::TempDir empty;
  const ProcessResult report = RunProgramBinary({"--report", empty.path().string()});
  EXPECT_EQ(report.status, 1);
  EXPECT_NE(report.err.find("List123.Txt"), std::string::npos);

  const std::string missing = (empty.path() / "no such dir").string();
  for (const auto& arguments : std::vector<std::vector<std::string>>{{missing}, {"--update", missing}}) {
    const ProcessResult result = RunProgramBinary(arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("no such dir"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
  }
  EXPECT_TRUE(std::filesystem::is_empty(empty.path()));

  const ProcessResult unknown = RunProgramBinary({"--frobnicate"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("Usage: kaldrex"), std::string::npos);
  const ProcessResult help = RunProgramBinary({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: kaldrex"), std::string::npos);
  EXPECT_EQ(RunProgramBinary({"--version"}).status, 0);

  // A directory name holding control bytes is never written out raw.
  const ProcessResult odd = RunProgramBinary({"\x1b]0;x\x07"});
  EXPECT_EQ(odd.status, 2);
  EXPECT_EQ(odd.err.find('\x1b'), std::string::npos) << odd.err;
}

}  // namespace
}  // namespace kaldrex
