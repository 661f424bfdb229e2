// What the batch modes write: every path in a message in its printable form,
// the report as printer bytes for a file or a pipe and as characters for a
// terminal, and a directory that cannot be read reported as such.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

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
// The name as a message must show it: each control byte becomes a backslash, an x and two
// upper-case hex digits, and the plain characters between them stay.
const std::string kRetitleShown = "\\x1B]0;x\\x07";

// Looks for raw ESC and BEL in both streams but for the printable name in Err alone, so it suits
// only runs whose message goes to the error stream.
void ExpectPrintable(const ProcessResult& result, const std::string& what) {
  for (const std::string* text : {&result.Err, &result.Out}) {
    EXPECT_EQ(text->find('\x1B'), std::string::npos) << what << ": " << *text;
    EXPECT_EQ(text->find('\x07'), std::string::npos) << what << ": " << *text;
  }
  EXPECT_NE(result.Err.find(kRetitleShown), std::string::npos) << what << ": " << result.Err;
}

// The three runs share one directory and depend on their order: the first two need it without
// worksheets and without a list file, and the worksheet is added just before the third.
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
  // A privileged process passes over permission bits, so without an unprivileged child the listing
  // would succeed and the test could show nothing.
  if (const std::string problem = testing::UnprivilegedRunProblem(); !problem.empty()) GTEST_SKIP() << problem;
  testing::TempDir base;
  const fs::path dir = base / kRetitle;
  fs::create_directory(dir);
  testing::WriteWorksheetFile(dir / "A.WK1", testing::TypicalWorksheet("a"));
  // The child may run as another user and must pass through the parent directory; were that
  // closed, the failure would come from there and not from dir.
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
  // Looking up a known name needs only the execute bit, which the owner keeps here, so this check
  // works although the directory cannot be listed.
  EXPECT_FALSE(fs::exists(dir / "List123.Txt"));
}

// Status 2 sets this apart from a directory that was read and held no worksheets, which ends with
// status 1 in the first test.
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
  // With the execute bit alone, entering succeeds and reading the names fails, so the message
  // changes from "cannot enter" to "cannot read".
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
    // Made again on each pass, because the run before was told to remove it.
    fs::create_directory(gone);
    const ProcessResult result = RunProgramBinary(arguments, {.Directory = gone.string(), .RemoveDirectory = true});
    EXPECT_EQ(result.Status, 2) << ::testing::PrintToString(arguments);
    // Only the run with two arguments names a directory, and its message repeats that name; the
    // others use the current directory without naming it.
    const std::string expected = arguments.size() == 2
                                     ? "kaldrex: cannot read directory .: No such file or directory\n"
                                     : "kaldrex: cannot read the current directory: No such file or directory\n";
    EXPECT_EQ(result.Err, expected);
  }
}

TEST(BatchOutput, TheReportIsPrinterBytesForAPipeAndCharactersForATerminal) {
  testing::TempDir dir;
  // The label has 15 bytes, 4 for the ESC sequence, 8 for the word with its blanks and 3 high
  // ones, so 35 spaces below fill it to 50 columns.
  const std::string label = "\x1B[2J clears \xC9\xCD\xBB";  // as a worksheet's label may hold it
  const std::string list = "EVIL     " + label + std::string(50 - label.size(), ' ') +
                           "   03-05-91    1024\r\n"
                           "/sheets\r\n03-05-91\r\n";
  dir.WriteFile("List123.Txt", list);
  // The expected bytes come from the program's own formatter, so this test settles how the report
  // is delivered, not whether its layout is right.
  const std::string printer_bytes = FormatCatalogueReport(ParseListing(list));

  const ProcessResult piped = RunProgramBinary({"--report", dir.path().string()});
  EXPECT_EQ(piped.Status, 0);
  EXPECT_EQ(piped.Out, printer_bytes) << "the exact printer bytes";

  // ESC must arrive as the arrow U+2190 and the three high bytes as the box characters CP437 gives
  // them, so the label shows as text and clears nothing.
  const ProcessResult utf8 =
      RunProgramBinary({"--report", dir.path().string()}, {.Environment = {{"LC_ALL", "C.UTF-8"}}, .OnTerminal = true});
  EXPECT_EQ(utf8.Status, 0);
  EXPECT_EQ(utf8.Out.find('\x1B'), std::string::npos);
  EXPECT_NE(utf8.Out.find(" EVIL     \u2190[2J clears \u2554\u2550\u2557"), std::string::npos) << utf8.Out;
  EXPECT_NE(utf8.Out.find("DIR.........:  /sheets\r\n"), std::string::npos);

  // In the plain C locale the same characters fall back to ASCII: the arrow to <, the two corners
  // to + and the double line to =.
  const ProcessResult ascii =
      RunProgramBinary({"--report", dir.path().string()}, {.Environment = {{"LC_ALL", "C"}}, .OnTerminal = true});
  EXPECT_EQ(ascii.Status, 0);
  EXPECT_NE(ascii.Out.find(" EVIL     <[2J clears +=+"), std::string::npos) << ascii.Out;
  for (const char c : ascii.Out) ASSERT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F)) << static_cast<int>(c);
}

TEST(BatchOutput, NumbersAreGroupedForAPersonAndPlainForScripts) {
  testing::TempDir dir;
  for (int i = 0; i < 1200; ++i)
    testing::WriteWorksheetFile(dir / ("S" + std::to_string(i) + ".WK1"), testing::TypicalWorksheet("a"));
  const ProcessResult piped = RunProgramBinary({"--update", "--complete", dir.path().string()});
  EXPECT_EQ(piped.Status, 0);
  EXPECT_EQ(piped.Out, "1200 worksheets: 1200 read, 0 kept, 0 dropped\n");
  // Without --complete this run keeps what the first one recorded, so the two cannot change
  // places. 1200 is over 999, which makes the grouping comma visible.
  const ProcessResult shown = RunProgramBinary({"--update", dir.path().string()}, {.OnTerminal = true});
  EXPECT_EQ(shown.Status, 0);
  EXPECT_EQ(shown.Out, "1,200 worksheets: 0 read, 1,200 kept, 0 dropped\r\n");
}

// The lines of a terminal's output, its line ends CR LF.
std::vector<std::string> TerminalLines(const std::string& output) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < output.size();) {
    // Without a further CR LF, find gives npos and min cuts it to the size, so an unfinished last
    // line is kept. "a\r\n\r\nb" gives "a", "" and "b", while a closing CR LF adds no empty line.
    const std::size_t end = std::min(output.find("\r\n", start), output.size());
    lines.push_back(output.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST(BatchOutput, TheReportOnATerminalLeavesOutTheBlankPaddingOfItsSheets) {
  testing::TempDir dir;
  std::string list;
  for (int i = 0; i < 70; ++i) {  // two sheets
    const std::string name = "S" + std::to_string(100 + i);
    list += name + std::string(9 - name.size(), ' ') + "Sheet " + std::to_string(i) + std::string(44, ' ') +
            "   03-05-91    1024\r\n";
  }
  list += "/sheets\r\n03-05-91\r\n";
  dir.WriteFile("List123.Txt", list);

  const ProcessResult piped = RunProgramBinary({"--report", dir.path().string()});
  EXPECT_EQ(piped.Status, 0);
  EXPECT_EQ(piped.Out, FormatCatalogueReport(ParseListing(list))) << "the exact printer bytes, padding and all";

  const ProcessResult shown =
      RunProgramBinary({"--report", dir.path().string()}, {.Environment = {{"LC_ALL", "C.UTF-8"}}, .OnTerminal = true});
  EXPECT_EQ(shown.Status, 0);
  const std::vector<std::string> lines = TerminalLines(shown.Out);
  std::string rule;
  // U+2500 takes three bytes in UTF-8, so the 80-column rule is a string of 240 bytes, built by
  // appending.
  for (int i = 0; i < 80; ++i) rule += "\u2500";
  int catalogue_lines = 0, headers = 0, rules = 0;
  for (std::size_t at = 0; at < lines.size(); ++at) {
    EXPECT_FALSE(at > 0 && lines[at].empty() && lines[at - 1].empty()) << "padding at line " << at;
    if (lines[at].starts_with(" S1")) {
      // The count so far is also the index of the next name: after three lines the next must be
      // S103, so a lost, doubled or swapped line fails here.
      EXPECT_EQ(lines[at].substr(1, 4), "S" + std::to_string(100 + catalogue_lines));
      ++catalogue_lines;
    }
    if (lines[at].starts_with("DIR.........:  /sheets")) ++headers;
    if (lines[at] == rule) {
      ++rules;
      // A rule with fewer than two lines after it makes at() throw, which fails the test instead
      // of reading past the vector.
      EXPECT_EQ(lines.at(at + 2), "DIR.........:  /sheets") << "the rule parts two sheets";
    }
  }
  EXPECT_EQ(catalogue_lines, 70);
  EXPECT_EQ(headers, 2);
  EXPECT_EQ(rules, 1);
  EXPECT_EQ(lines.back(), " S169     Sheet 69" + std::string(44, ' ') + "   03-05-91    1024")
      << "no padding at the end";
}

}  // namespace
}  // namespace kaldrex
