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

// Holds one directory with three worksheets, which both the in-process screen run (f.Run) and the
// child process (Batch) work on, so their list files can be compared byte for byte.
class BatchMode : public ::testing::Test {
 protected:
  BatchMode() {
    f.Dates.Day = SystemDateService().Today();  // the child process dates its list by the real clock
    // The names mix upper case, lower case and a long name with blanks, so every comparison covers
    // all three kinds.
    f.AddWorksheet("BUDGET.WK1", "Budget 1991");
    f.AddWorksheet("sales.wk1", "Sales plan");
    f.AddWorksheet("Quarterly Report 2024.wk1", "Quarter");
  }
  // Appends the fixture's directory as the last argument, so callers pass options only. Runs that
  // need another directory, or none, call RunProgramBinary themselves.
  ProcessResult Batch(std::vector<std::string> arguments, ProcessOptions options = {}) {
    arguments.push_back(f.Dir.path().string());
    return RunProgramBinary(arguments, options);
  }
  ProgramFixture f;
};

TEST_F(BatchMode, CompleteUpdateWritesWhatTheScreenUpdateWrites) {
  f.Backend.PushKeys("c");
  f.Backend.PushKey(kEsc);
  ASSERT_EQ(f.Run(), 0);
  const std::string from_screen = f.ListFile();
  // Without this the comparison below could pass on the file the screen run left behind.
  std::filesystem::remove(f.Dir / "List123.Txt");

  const ProcessResult batch = Batch({"--update", "--complete"});
  EXPECT_EQ(batch.Status, 0) << batch.Err;
  EXPECT_EQ(f.ListFile(), from_screen);
  EXPECT_EQ(batch.Out, "3 worksheets: 3 read, 0 kept, 0 dropped\n");
  EXPECT_EQ(batch.Err, "");
}

TEST_F(BatchMode, IncrementalUpdateWritesWhatTheScreenUpdateWrites) {
  ASSERT_EQ(Batch({"--update", "--complete"}).Status, 0);
  const std::string stored = f.ListFile();
  // Of the three listed files BUDGET.WK1 and the quarterly report are kept, sales.wk1 is dropped
  // and NEW.WK1 is read: 1 read + 2 kept = 3 worksheets, 1 dropped.
  f.AddWorksheet("BUDGET.WK1", "Budget 1992");  // edited: the stored description stays
  f.AddWorksheet("NEW.WK1", "Brand new");
  std::filesystem::remove(f.Dir / "sales.wk1");

  f.Backend.PushKeys("ui");
  f.Backend.PushKey(kEsc);
  ASSERT_EQ(f.Run(), 0);
  const std::string from_screen = f.ListFile();
  EXPECT_NE(from_screen.find("Budget 1991"), std::string::npos);
  EXPECT_NE(from_screen.find("Brand new"), std::string::npos);

  // Puts back the list from before the screen run, so that the batch run starts from the same
  // state. Left as it was, the list would already hold NEW.WK1 and lack sales.wk1, and nothing
  // would be read or dropped.
  f.Dir.WriteFile("List123.Txt", stored);
  const ProcessResult batch = Batch({"--update"});
  EXPECT_EQ(batch.Status, 0) << batch.Err;
  EXPECT_EQ(f.ListFile(), from_screen);
  EXPECT_EQ(batch.Out, "3 worksheets: 1 read, 2 kept, 1 dropped\n");
}

TEST_F(BatchMode, ReportIsWhatThePrinterGets) {
  ASSERT_EQ(Batch({"--update"}).Status, 0);
  f.Backend.PushKeys("p");
  f.Backend.PushKey(kEsc);
  ASSERT_EQ(f.Run(), 0);
  // Has to be an ASSERT, since Jobs[0] is used below.
  ASSERT_EQ(f.Printer.Jobs.size(), 1u);
  const ProcessResult report = Batch({"--report"});
  EXPECT_EQ(report.Status, 0) << report.Err;
  EXPECT_EQ(report.Out, f.Printer.Jobs[0]);
  std::size_t lines = 0;
  // Steps two bytes past each match, so every CR LF pair is counted once and a bare CR or LF not
  // at all.
  for (std::size_t at = report.Out.find("\r\n"); at != std::string::npos; at = report.Out.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 66u);
}

// The cases build on each other: stored is the list of the first three worksheets, and each
// failing run must leave exactly those bytes, although the directory changes in between.
TEST_F(BatchMode, FailuresHaveTheirStatusesAndLeaveTheListAlone) {
  ASSERT_EQ(Batch({"--update"}).Status, 0);
  const std::string stored = f.ListFile();

  // The list file cannot be written: the reason, status 1, the old file whole.
  f.AddWorksheet("MORE.WK1", "more");
  ProcessOptions limited;
  // In bytes, and too few for the new list, so the child fails while writing and not while reading
  // worksheets.
  limited.FileSizeLimit = 64;
  const ProcessResult unwritable = Batch({"--update", "--complete"}, limited);
  EXPECT_EQ(unwritable.Status, 1);
  EXPECT_NE(unwritable.Err.find("could not be written"), std::string::npos) << unwritable.Err;
  EXPECT_EQ(f.ListFile(), stored);

  // A worksheet that ends too soon: the run-time error report and its code.
  f.Dir.WriteFile("CUT.WK1", std::string("\x00\x00\x02", 3));
  // The three bytes give opcode 0 and only the low byte of the length, so the four-byte record
  // header is incomplete. The error code 100 becomes the exit status, and 0002:0002 is
  // kSiteWorksheetRead.
  const ProcessResult fatal = Batch({"--update"});
  EXPECT_EQ(fatal.Status, 100);
  EXPECT_EQ(fatal.Err, "Runtime error 100 at 0002:0002.\nWorksheet: CUT.WK1\n");
  EXPECT_EQ(f.ListFile(), stored);
  // Must go as well as the four names below, or the next run would find this worksheet and end
  // with status 100 again.
  std::filesystem::remove(f.Dir / "CUT.WK1");

  // No worksheets: one line naming the directory, status 1.
  for (const char* name : {"BUDGET.WK1", "sales.wk1", "Quarterly Report 2024.wk1", "MORE.WK1"})
    std::filesystem::remove(f.Dir / name);
  const ProcessResult none = Batch({"--update"});
  EXPECT_EQ(none.Status, 1);
  EXPECT_EQ(none.Err, "kaldrex: no worksheet files (*.WK1) found in " + f.Dir.path().string() + "\n");
  EXPECT_EQ(f.ListFile(), stored);
}

TEST_F(BatchMode, AFailedWriteToStandardOutputIsReportedInEveryMode) {
  ASSERT_EQ(Batch({"--update"}).Status, 0);
  ProcessOptions full;
  // A Linux device that refuses every write with ENOSPC, which gives the reason text expected
  // below.
  full.StandardOutput = "/dev/full";
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--help"}, {"--version"}, {"--update", f.Dir.path().string()}, {"--report", f.Dir.path().string()}}) {
    // Not through Batch, which would add a directory to --help and --version too.
    const ProcessResult result = RunProgramBinary(arguments, full);
    EXPECT_EQ(result.Status, 1) << arguments.front();
    EXPECT_EQ(result.Err, "kaldrex: cannot write to standard output: No space left on device\n") << arguments.front();
  }
}

TEST(BatchModeCommandLine, StatusesOfTheCommandLine) {
  testing::TempDir empty;
  // An existing directory without a list file gives status 1, whereas a directory that does not
  // exist gives 2 below.
  const ProcessResult report = RunProgramBinary({"--report", empty.path().string()});
  EXPECT_EQ(report.Status, 1);
  EXPECT_NE(report.Err.find("List123.Txt"), std::string::npos);

  const std::string missing = (empty.path() / "no such dir").string();
  for (const auto& arguments : std::vector<std::vector<std::string>>{{missing}, {"--update", missing}}) {
    const ProcessResult result = RunProgramBinary(arguments);
    EXPECT_EQ(result.Status, 2);
    EXPECT_NE(result.Err.find("no such dir"), std::string::npos) << result.Err;
    EXPECT_EQ(result.Out, "");
  }
  // The missing directory would lie inside this one, so the check shows that no run created it or
  // left a list file.
  EXPECT_TRUE(std::filesystem::is_empty(empty.path()));

  // A usage error: the problem and where to look, nothing else.
  const ProcessResult unknown = RunProgramBinary({"--frobnicate"});
  EXPECT_EQ(unknown.Status, 2);
  EXPECT_EQ(unknown.Err, "kaldrex: unknown option '--frobnicate'\nTry 'kaldrex --help'.\n");
  EXPECT_EQ(unknown.Out, "");
  for (const char* help_option : {"--help", "-h"}) {
    const ProcessResult help = RunProgramBinary({help_option});
    EXPECT_EQ(help.Status, 0) << help_option;
    EXPECT_TRUE(help.Out.starts_with("Usage: kaldrex")) << help_option;
  }
  for (const char* version_option : {"--version", "-V"}) {
    const ProcessResult version = RunProgramBinary({version_option});
    EXPECT_EQ(version.Status, 0) << version_option;
    // Compares the first line only; further lines of the version text are free to change.
    EXPECT_EQ(version.Out.substr(0, version.Out.find('\n')), "kaldrex " KALDREX_VERSION) << version_option;
  }

  // A directory name holding control bytes is never written out raw.
  const ProcessResult odd = RunProgramBinary({"\x1b]0;x\x07"});
  EXPECT_EQ(odd.Status, 2);
  EXPECT_EQ(odd.Err.find('\x1b'), std::string::npos) << odd.Err;
}

}  // namespace
}  // namespace kaldrex
