#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "catalogue/description_extraction.h"
#include "platform/posix_file_service.h"
#include "platform/runtime_error.h"
#include "support/memory_input_file.h"
#include "support/read_only_file_service.h"
#include "support/temp_dir.h"
#include "support/worksheet_writer.h"
#include "worksheet/byte_reader.h"
#include "worksheet/worksheet_reader.h"
#include "worksheet/worksheet_walk.h"

namespace kaldrex {
namespace {

using testing::CellHead;
using testing::WorksheetBuilder;

// Worksheets in memory, with a log of the names opened and a count of the
// files open at any one time.
class MemoryFileService : public testing::ReadOnlyFileService {
 public:
  void Add(const std::string& name, std::string bytes) { Files_[name] = std::move(bytes); }

  OpenedFile OpenForReading(const std::string& name) override {
    opened.push_back(name);
    const auto found = Files_.find(name);
    if (found == Files_.end()) return {nullptr, std::make_error_code(std::errc::no_such_file_or_directory)};
    most_open = std::max(most_open, ++open_now);
    return {std::make_unique<TrackedFile>(found->second, open_now), {}};
  }
  FileContents ReadWholeFile(const std::string& name) override {
    const auto found = Files_.find(name);
    if (found == Files_.end()) return {{}, std::make_error_code(std::errc::no_such_file_or_directory)};
    return {found->second, {}};
  }

  std::vector<std::string> opened;
  int open_now = 0;
  int most_open = 0;

 private:
  class TrackedFile : public testing::MemoryInputFile {
   public:
    TrackedFile(std::string bytes, int& open_now) : MemoryInputFile(std::move(bytes)), OpenNow_(open_now) {}
    ~TrackedFile() override { --OpenNow_; }

   private:
    int& OpenNow_;
  };

  std::map<std::string, std::string> Files_;
};

WorksheetEntry NewEntry(std::string name, std::string real_name = {}) {
  WorksheetEntry entry;
  entry.Name = std::move(name);
  entry.Date = "03-05-91";
  entry.Size = 1234;
  entry.Description = "stale";
  entry.IsNew = true;
  entry.RealName = std::move(real_name);
  return entry;
}

std::string DescriptionOf(const std::string& bytes) {
  MemoryFileService files;
  files.Add("SHEET.WK1", bytes);
  std::vector<WorksheetEntry> table{NewEntry("SHEET.WK1")};
  EXPECT_EQ(ExtractDescriptions(files, table), 1u);
  return table[0].Description;
}

// A body of the given size that opens with a label record, so a walk that
// does not skip the whole body meets that label.
std::string BodyHidingALabel(std::size_t size) {
  std::string body = WorksheetBuilder().Label("Wrong").Bytes();
  body.resize(size, '\0');
  return body;
}

TEST(DescriptionExtraction, TakesTheFirstCountingLabel) {
  const std::string sixty(60, 'x');
  struct Case {
    const char* What;
    std::string Bytes;
    std::string Description;
  };
  const std::vector<Case> cases = {
      {"apostrophe label", WorksheetBuilder().Beginning().Label("Budget 1991").End().Bytes(), "Budget 1991"},
      {"caret label, leading blanks dropped", WorksheetBuilder().Beginning().Label("   Sales plan", '^').End().Bytes(),
       "Sales plan"},
      {"trailing blanks kept", WorksheetBuilder().Beginning().Label("Totals   ", '"').End().Bytes(), "Totals   "},
      {"repeating label", WorksheetBuilder().Beginning().Label("-=", '\\').End().Bytes(), "-="},
      {"non-printing label", WorksheetBuilder().Beginning().Label("hidden", '|').End().Bytes(), "hidden"},
      {"only leading 0x20 blanks are dropped", WorksheetBuilder().Beginning().Label(" \t x  y").End().Bytes(),
       "\t x  y"},
      {"60 characters give the first 50",
       WorksheetBuilder().Beginning().Label(sixty + "tail").Label("Later").End().Bytes(), std::string(50, 'x')},
      {"empty first label wins over a later one", WorksheetBuilder().Beginning().Label("").Label("Later").End().Bytes(),
       " "},
      {"blank-only first label wins over a later one",
       WorksheetBuilder().Beginning().Label("     ", '^').Label("Later").End().Bytes(), " "},
      {"numbers only", WorksheetBuilder().Beginning().Integer(12).Number(2.5, 1).Integer(-4, 2, 7).End().Bytes(), " "},
      {"labels without a listed prefix are passed over",
       WorksheetBuilder().Beginning().Label("otal", 'T').Label("abc", '\0').Label("Counts").End().Bytes(), "Counts"},
      {"an unlisted label shorter than its head skips nothing more",
       WorksheetBuilder().Header(testing::kRecordLabel, 2).Raw(CellHead(0, 0) + "X").Label("After").End().Bytes(),
       "After"},
      {"records of length 0 are followed by the next header",
       WorksheetBuilder().Beginning().Header(0x99, 0).Header(0x1A, 0).Label("Next").End().Bytes(), "Next"},
      {"the first record need not be the beginning", WorksheetBuilder().Label("Straight").End().Bytes(), "Straight"},
      {"control bytes and bytes above 0x7F are kept unchanged",
       WorksheetBuilder().Label("\x01\x1B[2J\x7F\xE9\xFF\r\n\x1A").End().Bytes(), "\x01\x1B[2J\x7F\xE9\xFF\r\n\x1A"},
      {"the end record's body is not read",
       WorksheetBuilder().Beginning().Integer(3).Header(testing::kRecordEnd, 20).Bytes(), " "},
      {"nothing after the label is read: file ends at its NUL", WorksheetBuilder().Beginning().Label("Edge").Bytes(),
       "Edge"},
      {"nothing after the label is read: a cut header follows",
       WorksheetBuilder().Beginning().Label("Last").Raw(std::string("\x0E\x00\xFF", 3)).Bytes(), "Last"},
      {"a body of length 0x8000 is skipped in full",
       WorksheetBuilder().Beginning().Record(0x63, BodyHidingALabel(0x8000)).Label("Right").End().Bytes(), "Right"},
      {"an unlisted label of length 0xFFFF is skipped in full",
       WorksheetBuilder()
           .Record(testing::kRecordLabel, CellHead(0, 0) + "X" + BodyHidingALabel(0xFFFF - 6))
           .Label("Right")
           .End()
           .Bytes(),
       "Right"},
  };
  for (const Case& c : cases) EXPECT_EQ(DescriptionOf(c.Bytes), c.Description) << c.What;
}

// The text is cut at 50 characters but read on to its NUL, and the reader
// stops right there.
TEST(DescriptionExtraction, LongLabelIsReadToItsNulAndNoFurther) {
  const std::string label(60, 'L');
  const std::string bytes = WorksheetBuilder().Beginning().Label(label).Raw("Z").Bytes();
  testing::MemoryInputFile file(bytes);
  ByteReader reader(file);
  EXPECT_EQ(ReadFirstLabelText(reader), std::string(50, 'L'));
  EXPECT_EQ(reader.Consumed(), bytes.size() - 1);
  EXPECT_EQ(reader.ReadByte(), 'Z');
}

TEST(DescriptionExtraction, ReadsOnlyNewEntriesOneFileAtATime) {
  MemoryFileService files;
  files.Add("A.WK1", testing::TypicalWorksheet("First"));
  files.Add("long name.wk1", testing::TypicalWorksheet(std::string(60, 'q')));
  files.Add("C.WK1", WorksheetBuilder().Beginning().Number(1.5).End().Bytes());
  WorksheetEntry kept = NewEntry("GONE.WK1");  // its file is missing: opening it would fail
  kept.IsNew = false;
  kept.Description = "Kept as it was";
  std::vector<WorksheetEntry> table{NewEntry("A.WK1"), kept, NewEntry("LONGNA~1.WK1", "long name.wk1"),
                                    NewEntry("C.WK1")};

  std::vector<WorksheetEntry> expected = table;
  expected[0].Description = "First";
  expected[2].Description = std::string(50, 'q');
  expected[3].Description = " ";

  EXPECT_EQ(ExtractDescriptions(files, table), 3u);
  EXPECT_EQ(table, expected);
  EXPECT_EQ(files.opened, (std::vector<std::string>{"A.WK1", "long name.wk1", "C.WK1"}));
  EXPECT_EQ(files.most_open, 1);
  EXPECT_EQ(files.open_now, 0);

  std::vector<WorksheetEntry> none;
  EXPECT_EQ(ExtractDescriptions(files, none), 0u);
  EXPECT_EQ(files.opened.size(), 3u);
}

TEST(DescriptionExtraction, FailureClosesTheFileAndNamesTheWorksheet) {
  MemoryFileService files;
  files.Add("GOOD.WK1", testing::TypicalWorksheet("Fine"));
  files.Add("cut.wk1", WorksheetBuilder().Beginning().Header(testing::kRecordNumber, 13).Raw("1234").Bytes());
  std::vector<WorksheetEntry> table{NewEntry("GOOD.WK1"), NewEntry("CUT.WK1", "cut.wk1"), NewEntry("MISSING.WK1")};
  try {
    ExtractDescriptions(files, table);
    FAIL() << "the cut worksheet was read";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.Code, kErrorReadPastEnd);
    EXPECT_EQ(error.Site.Segment, kSiteWorksheetRead.Segment);
    EXPECT_EQ(error.Site.Offset, kSiteWorksheetRead.Offset);
    EXPECT_EQ(error.Detail, "Worksheet: cut.wk1");
  }
  EXPECT_EQ(files.open_now, 0);
  EXPECT_EQ(files.opened, (std::vector<std::string>{"GOOD.WK1", "cut.wk1"}));

  table.erase(table.begin(), table.begin() + 2);
  try {
    ExtractDescriptions(files, table);
    FAIL() << "a missing worksheet was opened";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.Code, 2);
    EXPECT_EQ(error.Site.Offset, kSiteWorksheetOpen.Offset);
    EXPECT_EQ(error.Detail, "Worksheet: MISSING.WK1");
  }
}

TEST(DescriptionExtraction, ReadsFilesOnDiskReadOnlyOnesToo) {
  testing::TempDir directory;
  testing::WriteWorksheetFile(directory / "budget.wk1", testing::TypicalWorksheet("Budget 1991"));
  testing::WriteWorksheetFile(directory / "locked.wk1", testing::TypicalWorksheet("Locked"));
  std::filesystem::permissions(directory / "locked.wk1", std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::group_read |
                                                             std::filesystem::perms::others_read);
  PosixFileService files;
  std::vector<WorksheetEntry> table{NewEntry("BUDGET.WK1", (directory / "budget.wk1").string()),
                                    NewEntry("LOCKED.WK1", (directory / "locked.wk1").string())};
  EXPECT_EQ(ExtractDescriptions(files, table), 2u);
  EXPECT_EQ(table[0].Description, "Budget 1991");
  EXPECT_EQ(table[1].Description, "Locked");
}

// root / name, where a name "folder/*.ext" stands for the one file in folder
// with that extension.
std::filesystem::path FixturePath(const std::filesystem::path& root, const std::filesystem::path& name) {
  if (name.stem() != "*") return root / name;
  std::filesystem::path found;
  for (const auto& item : std::filesystem::directory_iterator(root / name.parent_path())) {
    if (item.path().extension() != name.extension()) continue;
    EXPECT_TRUE(found.empty()) << "more than one " << name;
    found = item.path();
  }
  EXPECT_FALSE(found.empty()) << "no " << name;
  return found;
}

// Worksheets written by spreadsheet programs. Each expected text is read off
// the file's bytes: the offset is where the first label record (0F 00) with a
// listed prefix begins, after the beginning record and the set-up and range
// records; no label with another prefix comes before it in any of these.
TEST(DescriptionExtraction, RealWorksheets) {
  const std::filesystem::path root = KALDREX_REAL_FIXTURES;
  if (!std::filesystem::is_directory(root)) GTEST_SKIP() << "no real worksheets at " << root;
  struct Case {
    const char* File;
    const char* Description;
  };
  const std::vector<Case> cases = {
      // 0x3A7: length 13, format 80, prefix ', "OBSERV".
      {"format-corpus/KSBASE.WK1", "OBSERV"},
      // 0x8E2, 2274 bytes in, after a long run of 0x96 records: ', "NO".
      {"format-corpus/PEYNEVAL.WK1", "NO"},
      // 0x5BE and 0x614: the centred label ^OBS.
      {"format-corpus/PF.WK1", "OBS"},
      {"format-corpus/PFVALUES.WK1", "OBS"},
      // The folder's one older-format file, 0x11A: 'X.
      {"format-corpus/*.wks", "X"},
      // No label record at all; the end record sits at 0x8A9, the last 4 bytes.
      {"pysal/spat-sym-us.wk1", " "},
      // 'Normal at 0x1BF, 0x197, 0x129; at 0x2E5 after the 0x54xx records right after the beginning.
      {"sheetjs/CRLFR9.WK1", "Normal"},
      {"sheetjs/crlfq9.wk1", "Normal"},
      {"sheetjs/crlfq9.wks", "Normal"},
      {"sheetjs/crlfw4_2.wks", "Normal"},
      // 'sheetjs at 0x16D and 0x1E7, at column 3 row 1.
      {"sheetjs/write_L1.wks", "sheetjs"},
      {"sheetjs/write_L2.wk1", "sheetjs"},
      // 0x5E0: "'   Eff", three blanks after the prefix.
      {"water-schedule/ALT1.WK1", "Eff"},
      // 0x66A: "' Main  slu", one blank dropped, the inner two kept.
      {"water-schedule/CHITRA.WK1", "Main  slu"},
      // No label record; the end record at 0x6DC, the last 4 bytes.
      {"water-schedule/CLT1.WK1", " "},
      // 0x88E, length 25: "'   1988/1989  MAHA".
      {"water-schedule/FARM.WK1", "1988/1989  MAHA"},
      // 0x75B: 'UFact.
      {"water-schedule/OM.WK1", "UFact"},
  };
  std::vector<WorksheetEntry> table;
  for (const Case& c : cases) table.push_back(NewEntry("REAL.WK1", FixturePath(root, c.File).string()));
  PosixFileService files;
  ASSERT_EQ(ExtractDescriptions(files, table), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(table[i].Description, cases[i].Description) << cases[i].File;
}

}  // namespace
}  // namespace kaldrex
