#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/posix_file_service.h"
#include "platform/runtime_error.h"
#include "support/single_file_service.h"
#include "support/temp_dir.h"
#include "support/worksheet_writer.h"
#include "text/utf8_cp437.h"
#include "worksheet/archive_reader.h"
#include "worksheet/worksheet_format.h"
#include "worksheet/worksheet_reader.h"

namespace kaldrex {
namespace {

using namespace std::string_literals;
using testing::SingleFileService;
using testing::WorksheetBuilder;
using Format = WorksheetFormat;
using Outcome = ReadOutcome;

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

std::string WordBytes(std::uint16_t value) { return Bytes({value & 0xFF, value >> 8}); }

// Label bodies of the formats whose layout the builder does not know.
// WQ1: format, column, row, prefix, length byte, text.
std::string QuattroDosLabel(std::string_view text, char prefix, std::uint16_t column = 0, std::uint16_t row = 0) {
  return testing::CellHead(column, row) + prefix + static_cast<char>(text.size()) + std::string(text);
}
// WQ2: column, sheet, row, style, prefix, length byte, text.
std::string QuattroDos5Label(std::string_view text, char prefix, std::uint8_t sheet, std::uint16_t style) {
  return Bytes({0, sheet}) + WordBytes(0) + WordBytes(style) + prefix + static_cast<char>(text.size()) +
         std::string(text);
}
// WB1, WB2: column, sheet, row, format, prefix, text, NUL.
std::string QuattroWindowsLabel(std::string_view text, char prefix, std::uint16_t row = 0) {
  return Bytes({0, 0}) + WordBytes(row) + WordBytes(0x0001) + prefix + std::string(text) + '\0';
}
// Works for Windows: column, row, style, text, NUL; no prefix.
std::string WorksLabel(std::string_view text) {
  return WordBytes(0) + WordBytes(0) + WordBytes(0) + std::string(text) + '\0';
}

WorksheetBuilder WorksBeginning() {
  WorksheetBuilder sheet;
  sheet.Header(0x00FF, 2).Word(0x0404);
  return sheet;
}

struct Expected {
  Format Found;
  Outcome Result;
  std::string Description;
};

void ExpectReading(const ArchiveReading& reading, const Expected& expected, const std::string& what) {
  EXPECT_EQ(FormatCode(reading.Format), FormatCode(expected.Found)) << what;
  EXPECT_EQ(OutcomeText(reading.Outcome), OutcomeText(expected.Result)) << what;
  EXPECT_EQ(reading.Description, expected.Description) << what;
}

// Files written by spreadsheet programs. Each expected description is read
// off the file's bytes (offsets of the first label record that counts, in the
// file's own order; every label before it has a prefix that does not count,
// or there is none).
TEST(ArchiveReader, RealFilesOfEveryFormat) {
  const std::filesystem::path root = KALDREX_FORMAT_FIXTURES;
  if (!std::filesystem::is_directory(root)) GTEST_SKIP() << "no format samples at " << root;
  struct Case {
    const char* File;
    Expected Reading;
  };
  const std::vector<Case> cases = {
      // 0x924, length 66: column 0, sheet 0, row 0, style FF0F, prefix ', length
      // byte 58: the first 50 of "SATURATED HYDRAULIC CONDUCTIVITY: INVERSE AUGERHOLE METHOD".
      {"format-corpus/KS4000.WQ2",
       {Format::kWq2, Outcome::kRead, "SATURATED HYDRAULIC CONDUCTIVITY: INVERSE AUGERHOL"}},
      // No 0x0F record; the end record is the last 4 bytes, at 0xAE2.
      {"format-corpus/DEST.WQ2", {Format::kWq2, Outcome::kRead, ""}},
      // 0x4D3, opcode 0x16: row 0, sheet 0, column 0, 'Normal. (The next label
      // holds 0F 2D 0F 2A, CR LF.) 600 bytes follow the first end record.
      {"sheetjs/CRLFR9.123", {Format::k123, Outcome::kRead, "Normal"}},
      // 0x797: column 0, sheet 0, row 0, format 0001, 'Normal.
      {"sheetjs/crlfq9.wb1", {Format::kWb1, Outcome::kRead, "Normal"}},
      // 0x7A3: the same with a 0x00 prefix; non-record bytes after the end.
      {"sheetjs/crlfq9.wb2", {Format::kWb2, Outcome::kRead, "Normal"}},
      // Column by column: 0x7BD holds column 0 row 2, prefix 0x00, "foo"; the
      // 'sheetjs of column 3 row 1 comes at 0x83D.
      {"sheetjs/write_6.wb2", {Format::kWb2, Outcome::kRead, "foo"}},
      {"sheetjs/write_6b.wb2", {Format::kWb2, Outcome::kRead, "foo"}},
      // 0x4AF: format FF, column 0, row 2, ', length byte 3, "foo" and no NUL.
      {"sheetjs/write_qpdos.wq1", {Format::kWq1, Outcome::kRead, "foo"}},
      // 0x7B1: column 0, sheet 0, row 2, 'foo.
      {"sheetjs/write_qpw.wb1", {Format::kWb1, Outcome::kRead, "foo"}},
      // Row by row: after the 86-byte 0x0F settings record at 0x28, the 0x16
      // label at 0x245 holds row 1, sheet 0, column 3, 'sheetjs.
      {"sheetjs/write_L3.wk3", {Format::kWk3, Outcome::kRead, "sheetjs"}},
      // 0x5BB; a second end record and 580 bytes in all after the first.
      {"sheetjs/write_L45.wk4", {Format::kWk4, Outcome::kRead, "sheetjs"}},
      // 0x87E in both; 589 bytes after the end record.
      {"sheetjs/write_L9.123", {Format::k123, Outcome::kRead, "sheetjs"}},
      {"sheetjs/write_L97.123", {Format::k123, Outcome::kRead, "sheetjs"}},
      // D0 CF 11 E0 A1 B1 1A E1: compound files.
      {"sheetjs/write_8.wb3", {Format::kOle, Outcome::kNotRecordStream, ""}},
      {"sheetjs/write_9.qpw", {Format::kOle, Outcome::kNotRecordStream, ""}},
      {"sheetjs/crlfq9.qpw", {Format::kOle, Outcome::kNotRecordStream, ""}},
  };
  PosixFileService files;
  ArchiveReader reader(files);
  for (const Case& c : cases) ExpectReading(reader.Read((root / c.File).string()), c.Reading, c.File);
}

// The archive reader walks a WK1 file as the catalogue does: the same
// description on every real worksheet, WKS files included (their layout is
// the same; their password record is not).
TEST(ArchiveReader, RealWorksheetsAsTheCatalogueReadsThem) {
  const std::filesystem::path root = KALDREX_REAL_FIXTURES;
  if (!std::filesystem::is_directory(root)) GTEST_SKIP() << "no real worksheets at " << root;
  PosixFileService files;
  ArchiveReader reader(files);
  WorksheetReader catalogue(files);
  int compared = 0;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    const std::string extension = item.path().extension().string();
    if (!item.is_regular_file() || (extension != ".WK1" && extension != ".wk1" && extension != ".wks")) continue;
    const std::string name = item.path().string();
    const ArchiveReading reading = reader.Read(name);
    EXPECT_EQ(reading.Outcome, Outcome::kRead) << name;
    std::string expected = catalogue.ReadDescription(name, static_cast<std::int64_t>(item.file_size()));
    while (!expected.empty() && expected.back() == ' ') expected.pop_back();
    EXPECT_EQ(Utf8ToCp437(reading.Description), expected) << name;
    ++compared;
  }
  EXPECT_GT(compared, 0) << "no worksheets under " << root;
}

// One stream for each rule of a format, read with one reader in turn (so no
// reading takes anything over from the one before), whole and a byte at a
// time.
TEST(ArchiveReader, CraftedStreamsOfEachRule) {
  struct Case {
    const char* What;
    const char* Name;
    std::string Stream;
    Expected Reading;
  };
  const std::string settings_with_a_prefix = std::string(5, '\0') + "'Not a label" + std::string(86 - 17, '\0');
  const std::vector<Case> cases = {
      {"WKS: the WK1 layout",
       "OLD.WKS",
       WorksheetBuilder().Beginning(0x0404).Label("Ledger", '^').End().Bytes(),
       {Format::kWks, Outcome::kRead, "Ledger"}},
      {"WK1: leading blanks dropped, trailing blanks trimmed, CP437 as UTF-8",
       "SALES.WK1",
       WorksheetBuilder().Beginning().Label("   Sales \x9B plan   ").End().Bytes(),
       {Format::kWk1, Outcome::kRead, "Sales ¢ plan"}},
      {"WK1: CR, LF and Ctrl-Z are blanks",
       "LINES.WK1",
       WorksheetBuilder()
           .Beginning()
           .Label("a\r\nb\x1A"
                  "c")
           .End()
           .Bytes(),
       {Format::kWk1, Outcome::kRead, "a  b c"}},
      {"WK1: a password record before the first label",
       "SECRET.WK1",
       WorksheetBuilder().Beginning().Record(0x4B, "\x12\x34").Label("scrambled").End().Bytes(),
       {Format::kWk1, Outcome::kPasswordProtected, ""}},
      {"WK1: a label before the password record is plain",
       "OPEN.WK1",
       WorksheetBuilder().Beginning().Label("Plain").Record(0x4B, "\x12\x34").End().Bytes(),
       {Format::kWk1, Outcome::kRead, "Plain"}},
      {"WRK: Symphony 1.0",
       "SYM.WRK",
       WorksheetBuilder().Beginning(0x0405).Label("Symphony", '"').End().Bytes(),
       {Format::kWrk, Outcome::kRead, "Symphony"}},
      {"WRK: the Symphony password record",
       "SYM.WRK",
       WorksheetBuilder().Beginning(0x0405).Record(0x37, "\x01\x02\x03\x04").Label("scrambled").End().Bytes(),
       {Format::kWrk, Outcome::kPasswordProtected, ""}},
      {"WR1: the WK1 beginning under a .WR1 name, in any letter case",
       "later.wR1",
       WorksheetBuilder().Beginning(0x0406).Label("Symphony 1.1").End().Bytes(),
       {Format::kWr1, Outcome::kRead, "Symphony 1.1"}},
      {"WQ1: the text is as long as its length byte; the next opcode is not part of it",
       "QPRO.WQ1",
       WorksheetBuilder()
           .Beginning(0x5120)
           .Record(0x0F, QuattroDosLabel("Budget", '\''))
           .Record(0x0F, QuattroDosLabel("Second", '\'', 0, 1))
           .End()
           .Bytes(),
       {Format::kWq1, Outcome::kRead, "Budget"}},
      {"WQ1: a length byte beyond the body ends at the body",
       "LONG.WQ1",
       WorksheetBuilder()
           .Beginning(0x5120)
           .Record(0x0F, testing::CellHead(0, 0) + "'" + Bytes({40}) + "abc")
           .End()
           .Bytes(),
       {Format::kWq1, Outcome::kRead, "abc"}},
      {"WQ2: sheet byte, style, then the prefix at 6 (a 0x00 prefix does not count)",
       "QPRO5.WQ2",
       WorksheetBuilder()
           .Beginning(0x5121)
           .Record(0x0F, QuattroDos5Label("no prefix", '\0', 2, 0x2727))
           .Record(0x0F, QuattroDos5Label("Totals", '"', 2, 0x2727))
           .End()
           .Bytes(),
       {Format::kWq2, Outcome::kRead, "Totals"}},
      {"WB1: the opcode with bit 15 set, padding after the NUL, Windows-1252",
       "WIN.WB1",
       WorksheetBuilder()
           .Beginning(0x1001)
           .Record(0x800F, QuattroWindowsLabel("Caf\xE9 \x80", '\'') + std::string(3, '\0'))
           .End()
           .Bytes(),
       {Format::kWb1, Outcome::kRead, "Café €"}},
      {"WB2: a 0x00 prefix counts, another byte does not",
       "WIN.WB2",
       WorksheetBuilder()
           .Beginning(0x1002)
           .Record(0x0F, QuattroWindowsLabel("skipped", 'x'))
           .Record(0x0F, QuattroWindowsLabel("Normal", '\0', 1))
           .End()
           .Bytes(),
       {Format::kWb2, Outcome::kRead, "Normal"}},
      {"WK3: an 0x0F record is settings, the label is 0x16 with row, sheet and column",
       "R3.WK3",
       WorksheetBuilder()
           .LongBeginning(0x1000)
           .Record(0x0F, settings_with_a_prefix)
           .SheetLabel("sheetjs", '\'', 1, 0, 3)
           .End()
           .Bytes(),
       {Format::kWk3, Outcome::kRead, "sheetjs"}},
      {"WK3: the sheet byte is not the prefix",
       "SHEETS.WK3",
       WorksheetBuilder().LongBeginning(0x1000).SheetLabel("Second sheet", '^', 0x2727, 0x27, 0x22).End().Bytes(),
       {Format::kWk3, Outcome::kRead, "Second sheet"}},
      {"WK3: the 16-byte password record",
       "SECRET.WK3",
       WorksheetBuilder()
           .LongBeginning(0x1000)
           .Record(0x02, std::string(16, 'p'))
           .SheetLabel("scrambled")
           .End()
           .Bytes(),
       {Format::kWk3, Outcome::kPasswordProtected, ""}},
      {"WK4: what follows the first end record is not read",
       "AFTER.WK4",
       WorksheetBuilder().LongBeginning(0x1002).End().SheetLabel("formatting").End().Raw("\x01\x02\x03").Bytes(),
       {Format::kWk4, Outcome::kRead, ""}},
      {"123: LMBCS controls 0F 2D 0F 2A are CR LF, blanks here",
       "CRLF.123",
       WorksheetBuilder().LongBeginning(0x1005).SheetLabel("abc\x0F-\x0F*def").End().Bytes(),
       {Format::k123, Outcome::kRead, "abc  def"}},
      {"123: group 1 by prefix and by default, and a Unicode sequence",
       "ACCENT.123",
       WorksheetBuilder().LongBeginning(0x1003).SheetLabel("\x01\x82t\x82 \x14\x20\xAC").End().Bytes(),
       {Format::k123, Outcome::kRead, "été €"}},
      {"123: high bytes of another default group, a double-byte character, a cut sequence",
       "GREEK.123",
       WorksheetBuilder()
           .LongBeginning(0x1003, 2)
           .SheetLabel("a\x82"
                       "b\x10\x81\x82"
                       "c\x14\x20")
           .End()
           .Bytes(),
       {Format::k123, Outcome::kRead, "a\uFFFDb\uFFFDc\uFFFD"}},
      {"123: 50 characters, not 50 bytes",
       "WIDE.123",
       [] {
         std::string text;
         for (int i = 0; i < 60; ++i) text += "\x01\x82";
         return WorksheetBuilder().LongBeginning(0x1005).SheetLabel(text).End().Bytes();
       }(),
       {Format::k123, Outcome::kRead,
        [] {
          std::string text;
          for (int i = 0; i < 50; ++i) text += "é";
          return text;
        }()}},
      {"WORKS: no prefix, every label counts, CR LF as blanks",
       "WORKS.WKS",
       WorksBeginning().Record(0x0F, WorksLabel("'Quoted\r\nline")).End().Bytes(),
       {Format::kWorks, Outcome::kRead, "'Quoted  line"}},
      {"FM3: the formatting companion",
       "SALES.FM3",
       WorksheetBuilder().LongBeginning(0x8007).End().Bytes(),
       {Format::kFm3, Outcome::kFormattingCompanion, ""}},
      {"OLE: a compound file",
       "NEW.WB3",
       std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + std::string(504, '\0'),
       {Format::kOle, Outcome::kNotRecordStream, ""}},
      {"an unknown version word",
       "ODD.WK1",
       WorksheetBuilder().Beginning(0x0407).Label("never read").End().Bytes(),
       {Format::kUnknown, Outcome::kUnknownFormat, ""}},
      {"text under a worksheet name",
       "NOTES.WK1",
       "These are notes, not a worksheet.\n",
       {Format::kUnknown, Outcome::kUnknownFormat, ""}},
      {"an empty file", "EMPTY.WK1", "", {Format::kUnknown, Outcome::kEndsTooSoon, ""}},
      {"a beginning record cut short",
       "CUT.WK4",
       WorksheetBuilder().LongBeginning(0x1002).Bytes().substr(0, 12),
       {Format::kWk4, Outcome::kEndsTooSoon, ""}},
      {"a label body cut short",
       "CUT.WQ1",
       WorksheetBuilder()
           .Beginning(0x5120)
           .Header(0x0F, 17)
           .Raw(testing::CellHead(0, 0) + "'" + Bytes({10}) + "Bud")
           .Bytes(),
       {Format::kWq1, Outcome::kEndsTooSoon, ""}},
      {"no label and no end record",
       "OPEN.WB2",
       WorksheetBuilder().Beginning(0x1002).Integer(1).Bytes(),
       {Format::kWb2, Outcome::kEndsTooSoon, ""}},
  };
  for (const std::size_t piece : {std::numeric_limits<std::size_t>::max(), std::size_t{1}}) {
    SingleFileService files("", piece);
    ArchiveReader reader(files);
    for (const Case& c : cases) {
      files.Replace(c.Stream);
      ExpectReading(reader.Read(c.Name), c.Reading, c.What);
    }
  }
}

// The catalogue's own rules hold for a WK1 file read by the archive reader:
// the head of a label record is read whole whatever its length says, and its
// text runs to the NUL past the body's end.
TEST(ArchiveReader, Wk1KeepsTheCatalogueWalk) {
  const std::string short_head =
      WorksheetBuilder().Beginning().Header(0x0F, 2).Raw(testing::CellHead(0, 0) + "'Past the body\0"s).End().Bytes();
  SingleFileService files(short_head);
  ArchiveReader reader(files);
  const ArchiveReading reading = reader.Read("SHORT.WK1");
  EXPECT_EQ(reading.Outcome, Outcome::kRead);
  EXPECT_EQ(reading.Description, "Past the body");
  WorksheetReader catalogue(files);
  EXPECT_EQ(catalogue.ReadDescription("SHORT.WK1", static_cast<std::int64_t>(short_head.size())), "Past the body");
}

TEST(ArchiveReader, FailuresCarryTheSystemsReason) {
  const std::string sheet =
      WorksheetBuilder().Beginning(0x5120).Record(0x0F, QuattroDosLabel("Budget", '\'')).End().Bytes();
  SingleFileService failing(sheet, std::numeric_limits<std::size_t>::max(), 8);
  ArchiveReader reader(failing);
  ArchiveReading reading = reader.Read("FAIL.WQ1");
  EXPECT_EQ(reading.Format, Format::kWq1);
  EXPECT_EQ(reading.Outcome, Outcome::kReadFailed);
  EXPECT_EQ(reading.Error, std::errc::io_error);
  EXPECT_TRUE(CountsAsFailure(reading.Outcome));

  testing::TempDir dir;
  PosixFileService files;
  ArchiveReader on_disk(files);
  reading = on_disk.Read((dir / "GONE.WK1").string());
  EXPECT_EQ(reading.Outcome, Outcome::kOpenFailed);
  EXPECT_EQ(reading.Error, std::errc::no_such_file_or_directory);
  EXPECT_TRUE(CountsAsFailure(reading.Outcome));
}

// What the export counts as a failed worksheet, and what only as one that is
// not read by design.
TEST(ArchiveReader, FilesNotReadByDesignAreNoFailures) {
  for (const Outcome outcome :
       {Outcome::kRead, Outcome::kNotRecordStream, Outcome::kFormattingCompanion, Outcome::kPasswordProtected}) {
    EXPECT_FALSE(CountsAsFailure(outcome)) << OutcomeText(outcome);
  }
  for (const Outcome outcome :
       {Outcome::kUnknownFormat, Outcome::kEndsTooSoon, Outcome::kReadFailed, Outcome::kOpenFailed}) {
    EXPECT_TRUE(CountsAsFailure(outcome)) << OutcomeText(outcome);
    EXPECT_FALSE(OutcomeText(outcome).empty());
  }
}

TEST(WorksheetFormat, FirstRecordAndName) {
  struct Case {
    FirstRecord Record;
    const char* Name;
    Format Expected;
  };
  const std::vector<Case> cases = {
      {{0x0000, 2, 0x0404}, "A.WKS", Format::kWks},     {{0x0000, 2, 0x0405}, "A.WRK", Format::kWrk},
      {{0x0000, 2, 0x0406}, "A.WK1", Format::kWk1},     {{0x0000, 2, 0x0406}, "A.wr1", Format::kWr1},
      {{0x0000, 2, 0x0406}, "WR1", Format::kWk1},       {{0x0000, 2, 0x5120}, "A.WK1", Format::kWq1},
      {{0x0000, 2, 0x5121}, "A", Format::kWq2},         {{0x0000, 2, 0x1001}, "A", Format::kWb1},
      {{0x0000, 2, 0x1002}, "A.WK4", Format::kWb2},     {{0x0000, 26, 0x1002}, "A.WB2", Format::kWk4},
      {{0x0000, 26, 0x1000}, "A", Format::kWk3},        {{0x0000, 26, 0x1003}, "A", Format::k123},
      {{0x0000, 26, 0x1005}, "A", Format::k123},        {{0x0000, 26, 0x8001}, "A", Format::kFm3},
      {{0x0000, 26, 0x8007}, "A", Format::kFm3},        {{0x00FF, 2, 0x0404}, "A.WKS", Format::kWorks},
      {{0xCFD0, 0xE011, 0}, "A.QPW", Format::kOle},     {{0x0000, 26, 0x0406}, "A.WK1", Format::kUnknown},
      {{0x0000, 1, 0}, "A.WK1", Format::kUnknown},      {{0x00FF, 2, 0x0406}, "A.WKS", Format::kUnknown},
      {{0x0001, 2, 0x0406}, "A.WK1", Format::kUnknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatCode(FormatOfFirstRecord(c.Record, c.Name)), FormatCode(c.Expected))
        << std::hex << c.Record.Opcode << " " << c.Record.Length << " " << c.Record.Version << " " << c.Name;
  }
}

TEST(WorksheetFormat, FamilyExtensions) {
  for (const char* name : {"A.WKS", "b.wk1", "C.Wk3", "d.wk4", "E.123", "f.wq1", "G.WQ2", "h.wb1", "I.WB2", "j.wrk",
                           "K.WR1", "l.fm3", "M.WB3", "n.qpw", "dir.d/x.WK1"}) {
    EXPECT_TRUE(HasFamilyExtension(name)) << name;
  }
  for (const char* name : {"WK1", ".WK1", "A.WK1.BAK", "A.WK", "A.XLS", "LIST123.TXT", "A.WK1 "}) {
    EXPECT_FALSE(HasFamilyExtension(name)) << name;
  }
}

// The codes are an interface: each has its row in the manual's table and its
// entry in the manual page.
TEST(WorksheetFormat, EveryCodeIsDocumented) {
  const std::filesystem::path source = KALDREX_SOURCE_DIR;
  const auto read = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string manual = read(source / "docs/manual.md");
  const std::string manual_page = read(source / "kaldrex.1");
  ASSERT_FALSE(manual.empty() || manual_page.empty());
  for (int code = 0; code <= static_cast<int>(Format::kUnknown); ++code) {
    const std::string text(FormatCode(static_cast<Format>(code)));
    EXPECT_NE(manual.find("| `" + text + "` |"), std::string::npos) << text << " in docs/manual.md";
    EXPECT_NE(manual_page.find("\n.B " + text + "\n"), std::string::npos) << text << " in kaldrex.1";
  }
}

}  // namespace
}  // namespace kaldrex
