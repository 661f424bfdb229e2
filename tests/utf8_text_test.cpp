// UTF-8 at the edges, CP437 inside: a directory named in UTF-8, and a list
// line edited in a UTF-8 editor, through the real program.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "catalogue/catalogue_listing.h"
#include "catalogue/list_file.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/worksheet_writer.h"
#include "text/utf8_cp437.h"

namespace kaldrex {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;
using testing::RunProgramBinary;

// The list on disk holds the directory's name in CP437, while a UTF-8 terminal gets it back in
// UTF-8, so the test checks both ends with separate runs of the program.
TEST(Utf8Text, ADirectoryNamedInUtf8IsStoredAndShownInCp437) {
  testing::TempDir base;
  const fs::path dir = base / "\xC3\x9Cmlaut";  // Ümlaut
  fs::create_directory(dir);
  testing::WriteWorksheetFile(dir / "A.WK1", testing::TypicalWorksheet("a"));
  ASSERT_EQ(RunProgramBinary({"--update", dir.string()}).Status, 0);
  const std::string list = base.ReadFile("\xC3\x9Cmlaut/List123.Txt");
  // The expected line is the converted path cut to 40 bytes. The check below fails if the
  // temporary path is so long that the cut loses the name under test.
  const std::string stored = Utf8ToCp437(dir.string()).substr(0, 40);
  ASSERT_TRUE(stored.ends_with("/\x9Amlaut")) << "one byte for the character";
  EXPECT_NE(list.find("\r\n" + stored + "\r\n"), std::string::npos);

  const ProcessResult screen = RunProgramBinary(
      {dir.string()}, {.Environment = {{"LC_ALL", "C.UTF-8"}}, .OnTerminal = true, .TerminalRepeat = "\x1B"});
  EXPECT_EQ(screen.Status, 0);
  EXPECT_NE(screen.Out.find("\xC3\x9Cmlaut"), std::string::npos) << "the real character on the screen";
  // C3 and 9C, the two bytes of Ü, are ├ and £ in CP437. Finding those two glyphs, here in their
  // own UTF-8 form, would mean the name was widened byte by byte.
  EXPECT_EQ(screen.Out.find("\xE2\x94\x9C\xC2\xA3"), std::string::npos) << "never the bytes as CP437";
}

TEST(Utf8Text, ALineEditedInUtf8KeepsItsColumnsAndIsWrittenBackAsCp437) {
  testing::TempDir dir;
  testing::WriteWorksheetFile(dir / "BUDGET.WK1", testing::TypicalWorksheet("Budget 1991"));
  ASSERT_EQ(RunProgramBinary({"--update", dir.path().string()}).Status, 0);
  std::string list = dir.ReadFile("List123.Txt");
  const std::string written_line = list.substr(0, kEntryLineLength);

  // The editor shows 78 characters; "für Büro" takes two more bytes than that.
  std::string edited = list;
  // Both the old text, "Budget 1991", and the new one fill 11 columns, but the new one takes 13
  // bytes, so everything after it in the line moves two bytes to the right.
  edited.replace(9, 11, "f\xC3\xBCr B\xC3\xBCro   ");
  dir.WriteFile("List123.Txt", edited);
  // In CP437 the name column takes 9 bytes and the description 11, so the untouched rest of the
  // line starts again at byte 20.
  const std::string cp437_line = "BUDGET   f\x81r B\x81ro   " + written_line.substr(20);
  ASSERT_EQ(cp437_line.size(), kEntryLineLength);

  const ProcessResult report = RunProgramBinary({"--report", dir.path().string()});
  EXPECT_EQ(report.Status, 0);
  EXPECT_NE(report.Out.find("\r\n " + cp437_line + "\r\n"), std::string::npos) << "date and size in their columns";
  EXPECT_EQ(ParseListing(edited).Line(0), cp437_line);

  const ProcessResult update = RunProgramBinary({"--update", dir.path().string()});
  // The edit doesn't count as a change to the worksheet: it is kept, not read again, and its typed
  // description survives. The list is rewritten all the same, now in CP437.
  EXPECT_EQ(update.Out, "1 worksheet: 0 read, 1 kept, 0 dropped\n");
  EXPECT_EQ(dir.ReadFile("List123.Txt").substr(0, kEntryLineLength + 2), cp437_line + "\r\n");
}

}  // namespace
}  // namespace kaldrex
