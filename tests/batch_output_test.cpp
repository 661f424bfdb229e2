// What the batch modes write: every path in a message in its printable form,
// the report as printer bytes for a file or a pipe and as characters for a
// terminal, and a directory that cannot be read reported as such.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "browser/catalogue_report.h"
#include "catalogue/catalogue_listing.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/worksheet_writer.h"

namespace kaldrex {
namespace {

namespace fs = std::filesystem;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::RunProgramBinary;

// A name that retitles a terminal if written raw: ESC ] 0 ; x BEL.
const std::string kRetitle = "\x1B]0;x\x07";
const std::string kRetitleShown = "\\x1B]0;x\\x07";

void ExpectPrintable(const ProcessResult& result, const std::string& what) {
  for (const std::string* text : {&result.Err, &result.Out}) {
    EXPECT_EQ(text->find('\x1B'), std::string::npos) << what << ": " << *text;
    EXPECT_EQ(text->find('\x07'), std::string::npos) << what << ": " << *text;
  }
  EXPECT_NE(result.Err.find(kRetitleShown), std::string::npos) << what << ": " << result.Err;
}

TEST(BatchOutput, EveryMessageShowsThePathInItsPrintableForm) {
  testing::TempDir base;
  const fs::path dir = base / kRetitle;
  fs::create_directory(dir);

  const ProcessResult none = RunProgramBinary({"--update", dir.string()});
  EXPECT_EQ(none.Status, 1);
  ExpectPrintable(none, "no worksheets");

  const ProcessResult no_list = RunProgramBinary({"--report", dir.string()});
  EXPECT_EQ(no_list.Status, 1);
  ExpectPrintable(no_list, "no list file");

  testing::WriteWorksheetFile(dir / "A.WK1", testing::TypicalWorksheet("a"));
  const ProcessResult unwritable = RunProgramBinary({"--update", dir.string()}, {.FileSizeLimit = 10});
  EXPECT_EQ(unwritable.Status, 1);
  ExpectPrintable(unwritable, "could not be written");
}

TEST(BatchOutput, ADirectoryThatCannotBeListedIsNamedInItsPrintableForm) {
  if (const std::string problem = testing::UnprivilegedRunProblem(); !problem.empty()) GTEST_SKIP() << problem;
  testing::TempDir base;
  const fs::path dir = base / kRetitle;
  fs::create_directory(dir);
  testing::WriteWorksheetFile(dir / "A.WK1", testing::TypicalWorksheet("a"));
  fs::permissions(base.path(), fs::perms::all);
  // Enterable but not readable: its names cannot be listed. The same for
  // the owner, which the child is when the tests run unprivileged already.
  fs::permissions(dir,
                  fs::perms::owner_exec | fs::perms::owner_write | fs::perms::others_exec | fs::perms::others_write);
  const ProcessResult unreadable = RunProgramBinary({"--update", dir.string()}, {.Unprivileged = true});
  EXPECT_EQ(unreadable.Status, 2);
  ExpectPrintable(unreadable, "cannot read directory");
  EXPECT_NE(unreadable.Err.find("cannot read directory"), std::string::npos) << unreadable.Err;
  EXPECT_NE(unreadable.Err.find("Permission denied"), std::string::npos) << unreadable.Err;
  EXPECT_FALSE(fs::exists(dir / "List123.Txt"));
}

TEST(BatchOutput, ADirectoryThatCannotBeReadIsAnErrorNeverAnEmptyScan) {
  if (const std::string problem = testing::UnprivilegedRunProblem(); !problem.empty()) GTEST_SKIP() << problem;
  testing::TempDir base;
  const fs::path dir = base / "sheets";
  fs::create_directory(dir);
  testing::WriteWorksheetFile(dir / "A.WK1", testing::TypicalWorksheet("a"));

  fs::permissions(base.path(), fs::perms::all);
  // Not even to be entered, also by its owner, which the child is when the
  // tests run unprivileged already.
  fs::permissions(dir, fs::perms::none);
  for (const auto& arguments : std::vector<std::vector<std::string>>{{"--update", dir.string()}, {dir.string()}}) {
    const ProcessResult result = RunProgramBinary(arguments, {.Unprivileged = true});
    EXPECT_EQ(result.Status, 2);
    EXPECT_EQ(result.Err, "kaldrex: cannot enter directory " + dir.string() + ": Permission denied\n");
  }
  fs::permissions(dir, fs::perms::owner_exec | fs::perms::others_exec);  // entered, not read
  const ProcessResult result = RunProgramBinary({"--update", dir.string()}, {.Unprivileged = true});
  EXPECT_EQ(result.Status, 2);
  EXPECT_EQ(result.Err, "kaldrex: cannot read directory " + dir.string() + ": Permission denied\n");
}

TEST(BatchOutput, ADeletedCurrentDirectoryIsAnErrorInEveryMode) {
  testing::TempDir base;
  // The current directory deleted before the program starts.
  const fs::path gone = base / "gone";
  for (const auto& arguments :
       std::vector<std::vector<std::string>>{{"--update"}, {"--report"}, {}, {"--update", "."}}) {
    fs::create_directory(gone);
    const ProcessResult result = RunProgramBinary(arguments, {.Directory = gone.string(), .RemoveDirectory = true});
    EXPECT_EQ(result.Status, 2) << ::testing::PrintToString(arguments);
    const std::string expected = arguments.size() == 2
                                     ? "kaldrex: cannot read directory .: No such file or directory\n"
                                     : "kaldrex: cannot read the current directory: No such file or directory\n";
    EXPECT_EQ(result.Err, expected);
  }
}

TEST(BatchOutput, TheReportIsPrinterBytesForAPipeAndCharactersForATerminal) {
  testing::TempDir dir;
  const std::string label = "\x1B[2J clears \xC9\xCD\xBB";  // as a worksheet's label may hold it
  const std::string list = "EVIL     " + label + std::string(50 - label.size(), ' ') +
                           "   03-05-91    1024\r\n"
                           "/sheets\r\n03-05-91\r\n";
  dir.WriteFile("List123.Txt", list);
  const std::string printer_bytes = FormatCatalogueReport(ParseListing(list));

  const ProcessResult piped = RunProgramBinary({"--report", dir.path().string()});
  EXPECT_EQ(piped.Status, 0);
  EXPECT_EQ(piped.Out, printer_bytes) << "the exact printer bytes";

  const ProcessResult utf8 =
      RunProgramBinary({"--report", dir.path().string()}, {.Environment = {{"LC_ALL", "C.UTF-8"}}, .OnTerminal = true});
  EXPECT_EQ(utf8.Status, 0);
  EXPECT_EQ(utf8.Out.find('\x1B'), std::string::npos);
  EXPECT_NE(utf8.Out.find(" EVIL     \u2190[2J clears \u2554\u2550\u2557"), std::string::npos) << utf8.Out;
  EXPECT_NE(utf8.Out.find("DIR.........:  /sheets\r\n"), std::string::npos);

  const ProcessResult ascii =
      RunProgramBinary({"--report", dir.path().string()}, {.Environment = {{"LC_ALL", "C"}}, .OnTerminal = true});
  EXPECT_EQ(ascii.Status, 0);
  EXPECT_NE(ascii.Out.find(" EVIL     <[2J clears +=+"), std::string::npos) << ascii.Out;
  for (const char c : ascii.Out) ASSERT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F)) << static_cast<int>(c);
}

}  // namespace
}  // namespace kaldrex
