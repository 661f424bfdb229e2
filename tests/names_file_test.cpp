// The names file as the real program meets it: left beside the list it was
// not written with, cut short, of the first version, unreadable, or huge.
// Stored descriptions (edited by hand here, so a re-read shows) stay with
// their files, and go to no other file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "catalogue/list_file.h"
#include "support/fifo.h"
#include "support/plain_list_file.h"
#include "support/sanitizers.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/worksheet_writer.h"

namespace kaldrex {
namespace {

namespace fs = std::filesystem;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::RunProgramBinary;

constexpr std::string_view kNames = ".List123.Names";
using testing::kWellInTime;

class NamesFile : public ::testing::Test {
 protected:
  NamesFile() {
    Add("BUDGET91.WK1", "Budget 1991");
    Add("stock.wk1", "Stocks 1991");  // as long as the budget's: the same size
    Add("sales.wk1", "Sales plan");
    Add("Quarterly report 1991.wk1", "Quarterly");  // catalogued under an alias
  }
  void Add(std::string_view name, std::string_view label) const {
    testing::WriteWorksheetFile(dir / name, testing::TypicalWorksheet(label));
  }
  ProcessResult Run(std::vector<std::string> arguments, ProcessOptions options = {}) const {
    arguments.push_back(dir.path().string());
    options.TimeoutSeconds = kWellInTime;
    ProcessResult result = RunProgramBinary(arguments, options);
    EXPECT_FALSE(result.TimedOut) << "waited on something";
    return result;
  }
  // The summary line of an update that worked.
  std::string Update() const {
    const ProcessResult result = Run({"--update"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    return result.Out;
  }
  // Every stored description edited by hand, to prefix and the stem.
  void EditDescriptions(const std::string& prefix = "Edited ") const {
    std::string list = dir.ReadFile("List123.Txt");
    for (std::size_t at = 0; at + kEntryLineLength + 2 < list.size() && list[at] != '/'; at = list.find('\n', at) + 1) {
      std::string edited = prefix + std::string(NameColumn(std::string_view(list).substr(at, 8)));
      edited.resize(kDescriptionLength, ' ');
      list.replace(at + 9, kDescriptionLength, edited);
    }
    dir.WriteFile("List123.Txt", list);
  }
  // The stored descriptions by stem, trailing blanks cut.
  std::map<std::string, std::string> Descriptions() const {
    std::map<std::string, std::string> descriptions;
    for (const WorksheetEntry& entry : ParseListFile(dir.ReadFile("List123.Txt"))) {
      const std::string stem = entry.Name.substr(0, entry.Name.size() - kStoredExtension.size());
      descriptions[stem] = entry.Description.substr(0, entry.Description.find_last_not_of(' ') + 1);
    }
    return descriptions;
  }
  // The stem the alias file is catalogued under.
  std::string AliasStem() const {
    for (const auto& [stem, description] : Descriptions())
      if (stem.find('~') != std::string::npos) return stem;
    return {};
  }
  // Every description is the hand edit, but for the stems given.
  void ExpectEditsKept(const std::vector<std::string>& except, const std::string& what,
                       const std::string& prefix = "Edited ") const {
    for (const auto& [stem, description] : Descriptions()) {
      if (std::find(except.begin(), except.end(), stem) != except.end()) continue;
      EXPECT_EQ(description, prefix + stem) << what;
    }
  }

  testing::TempDir dir;
};

TEST_F(NamesFile, AFileThatTakesAGoneFilesNameNeverTakesItsDescription) {
  // The budget copied over the stock file's name once stock.wk1 is gone,
  // now STOCK.WK1: of the same date, and the same size or not. Whether the update that
  // sees it stops between its two renames (the new names file beside the
  // old list) or not, STOCK.WK1 is read afresh and every other file keeps
  // its hand-edited description.
  struct Case {
    const char* What;
    const char* StockLabel;
    bool ListLeftOld;
    const char* SecondSummary;
  };
  const Case cases[] = {
      {"the old list left beside the new names file", "Stocks 1991", true, "4 worksheets: 1 read, 3 kept, 0 dropped\n"},
      {"the same, stock.wk1 of another size", "Stock", true, "4 worksheets: 1 read, 3 kept, 0 dropped\n"},
      {"the new list in its place", "Stocks 1991", false, "4 worksheets: 0 read, 4 kept, 0 dropped\n"},
      {"the same, stock.wk1 of another size", "Stock", false, "4 worksheets: 0 read, 4 kept, 0 dropped\n"},
  };
  for (const Case& c : cases) {
    fs::remove(dir / "STOCK.WK1");
    fs::remove(dir / "List123.Txt");
    fs::remove(dir / kNames);
    Add("stock.wk1", c.StockLabel);
    EXPECT_EQ(Update(), "4 worksheets: 4 read, 0 kept, 0 dropped\n") << c.What;
    EditDescriptions();
    const std::string old_list = dir.ReadFile("List123.Txt");
    fs::remove(dir / "stock.wk1");
    fs::copy_file(dir / "BUDGET91.WK1", dir / "STOCK.WK1");

    EXPECT_EQ(Update(), "4 worksheets: 1 read, 3 kept, 1 dropped\n") << c.What;
    if (c.ListLeftOld) dir.WriteFile("List123.Txt", old_list);
    EXPECT_EQ(Update(), c.SecondSummary) << c.What;
    EXPECT_EQ(Descriptions()["STOCK"], "Budget 1991") << c.What;
    ExpectEditsKept({"STOCK"}, c.What);
    EXPECT_EQ(Descriptions().size(), 4u) << c.What;
    // From now on STOCK.WK1's own description, hand edits included, stays
    // with it, update after update (an edit that says just what stock.wk1's
    // line said would be taken for that line).
    EditDescriptions("Edited again ");
    EXPECT_EQ(Update(), "4 worksheets: 0 read, 4 kept, 0 dropped\n") << c.What;
    EXPECT_EQ(Update(), "4 worksheets: 0 read, 4 kept, 0 dropped\n") << c.What;
    ExpectEditsKept({}, c.What, "Edited again ");
  }
}

TEST_F(NamesFile, ACompleteUpdateStoppedBeforeItsListLeavesTheOldListReadable) {
  // The complete update reads every description afresh, but it notes whose
  // each line of the list on disk is: should that list stay, the changed
  // file's old line is still known as its own.
  Update();
  EditDescriptions();
  const std::string old_list = dir.ReadFile("List123.Txt");
  Add("sales.wk1", "Sales plan, revised");  // another size
  ASSERT_EQ(Run({"--update", "--complete"}).Out, "4 worksheets: 4 read, 0 kept, 0 dropped\n");
  dir.WriteFile("List123.Txt", old_list);
  EXPECT_EQ(Update(), "4 worksheets: 0 read, 4 kept, 0 dropped\n");
  ExpectEditsKept({}, "the old list beside a complete update's names file");
}

TEST_F(NamesFile, ACutNamesFileKeepsEveryEditAndDropsNothingPresent) {
  EXPECT_EQ(Update(), "4 worksheets: 4 read, 0 kept, 0 dropped\n");
  EditDescriptions();
  const std::string alias = AliasStem();
  ASSERT_FALSE(alias.empty());
  const std::string whole = dir.ReadFile(kNames);
  const std::size_t stem_end = whole.find('\0', 16);
  const std::size_t first_record_end = whole.find('\0', stem_end + 17) + 1;
  struct Case {
    const char* What;
    std::size_t Length;  // of the names file kept; npos: none at all
  };
  const Case cases[] = {{"20 bytes", 20},
                        {"its header alone", 16},
                        {"cut after a record", first_record_end},
                        {"cut within a record", first_record_end + 5},
                        {"all but its end marker", whole.size() - 1},
                        {"deleted", std::string::npos}};
  for (const Case& c : cases) {
    if (c.Length == std::string::npos) {
      fs::remove(dir / kNames);
    } else {
      dir.WriteFile(kNames, whole.substr(0, c.Length));
    }
    EXPECT_EQ(Update(), "4 worksheets: 0 read, 4 kept, 0 dropped\n") << c.What;
    ExpectEditsKept({}, c.What);
    EXPECT_EQ(AliasStem(), alias) << c.What;
    dir.WriteFile(kNames, whole);
  }
}

TEST_F(NamesFile, AHandEditedDateColumnPutsOnlyThatFileInDoubt) {
  Update();
  EditDescriptions();
  std::string list = dir.ReadFile("List123.Txt");
  const std::size_t sales = list.find("SALES ");
  ASSERT_NE(sales, std::string::npos);
  const std::string date = list.substr(sales + 62, 8);
  list.replace(sales + 62, 8, "01-01-80");
  dir.WriteFile("List123.Txt", list);
  EXPECT_EQ(Update(), "4 worksheets: 1 read, 3 kept, 0 dropped\n");
  EXPECT_EQ(Descriptions()["SALES"], "Sales plan");
  ExpectEditsKept({"SALES"}, "the date of SALES edited");
  EXPECT_EQ(dir.ReadFile("List123.Txt").substr(sales + 62, 8), date);
}

TEST_F(NamesFile, AFirstVersionNamesFileIsStillRead) {
  // Its stems stay, but a file that took a gone file's name takes nothing.
  fs::remove(dir / "stock.wk1");
  Add("STOCK.WK1", "New stock");
  using namespace std::string_literals;
  const std::string v1 =
      "KALDREX names 1\nMYSTEM\0Quarterly report 1991.wk1\0STOCK\0stock.wk1\0BUDGET91\0BUDGET91.WK1\0"
      "SALES\0sales.wk1\0"s;
  dir.WriteFile(kNames, v1);
  WorksheetEntry line;
  line.Date = "01-01-91";
  std::vector<WorksheetEntry> stored;
  for (const char* stem : {"BUDGET91", "MYSTEM", "SALES", "STOCK"}) {
    line.Name = stem;
    line.Description = "Edited " + line.Name;
    stored.push_back(line);
  }
  dir.WriteFile("List123.Txt", FormatListFile(stored, "/dir", "01-01-91"));
  EXPECT_EQ(Update(), "4 worksheets: 1 read, 3 kept, 1 dropped\n");
  EXPECT_EQ(Descriptions()["STOCK"], "New stock");
  ExpectEditsKept({"STOCK"}, "version 1");
  EXPECT_EQ(AliasStem(), "") << "MYSTEM kept";
  EXPECT_TRUE(dir.ReadFile(kNames).starts_with("KALDREX names 2\n"));
  // Written anew, it vouches for every line.
  EXPECT_EQ(Update(), "4 worksheets: 0 read, 4 kept, 0 dropped\n");
}

TEST_F(NamesFile, ANamesFileThatCannotBeReadStopsAnIncrementalUpdate) {
  Update();
  EditDescriptions();
  const std::string list = dir.ReadFile("List123.Txt");
  const std::string names = dir.ReadFile(kNames);
  const auto expect_stopped = [&](const std::string& reason, const std::string& what, ProcessOptions options) {
    const ProcessResult update = Run({"--update"}, options);
    EXPECT_EQ(update.Status, 1) << what;
    EXPECT_EQ(update.Err, "kaldrex: cannot read .List123.Names in " + dir.path().string() + ": " + reason +
                              "; nothing was updated (--update --complete rebuilds it)\n")
        << what;
    EXPECT_EQ(dir.ReadFile("List123.Txt"), list) << what;

    options.OnTerminal = true;
    options.TerminalRepeat = "\x1B";
    const ProcessResult screen = Run({}, options);
    EXPECT_EQ(screen.Status, 0) << what;
    // The notice, and then the browse screen of the list as it was.
    const std::size_t notice = screen.Out.find(".List123.Names could not be read in");
    EXPECT_NE(notice, std::string::npos) << what;
    EXPECT_NE(screen.Out.find("Names Not Read"), std::string::npos) << what;
    EXPECT_NE(screen.Out.find(reason), std::string::npos) << what;
    EXPECT_NE(screen.Out.find("Edited SALES", notice), std::string::npos) << what;
    EXPECT_EQ(dir.ReadFile("List123.Txt"), list) << what;
  };
  // The full-screen run is told to update: "u", then an incremental update.
  const auto on_screen_update = [](ProcessOptions options) {
    options.TerminalInput = "ui";
    return options;
  };

  fs::remove(dir / kNames);
  {
    const testing::Fifo fifo(dir / kNames);
    expect_stopped("not a regular file", "a FIFO", on_screen_update({}));
    EXPECT_TRUE(fs::is_fifo(dir / kNames));
  }
  fs::remove(dir / kNames);
  fs::create_directory(dir / kNames);
  expect_stopped("not a regular file", "a directory", on_screen_update({}));
  fs::remove(dir / kNames);

  if (const std::string problem = testing::UnprivilegedRunProblem(); !problem.empty()) GTEST_SKIP() << problem;
  const ProcessOptions unprivileged{.Unprivileged = true};
  dir.WriteFile(kNames, names);
  fs::permissions(dir.path(), fs::perms::all);
  fs::permissions(dir / kNames, fs::perms::none);
  expect_stopped("Permission denied", "no permission", on_screen_update(unprivileged));
  EXPECT_EQ(fs::status(dir / kNames).permissions(), fs::perms::none);
  // A complete update works the names out afresh, and builds the file anew.
  const ProcessResult complete = Run({"--update", "--complete"}, unprivileged);
  EXPECT_EQ(complete.Status, 0) << complete.Err;
  EXPECT_EQ(Run({"--update"}, unprivileged).Out, "4 worksheets: 0 read, 4 kept, 0 dropped\n");
}

TEST_F(NamesFile, ReadingANamesFileTakesItsSizeAndLittleMore) {
  if (testing::kUnderAddressSanitizer) GTEST_SKIP() << "memory figures mean nothing under the address sanitizer";
  Update();
  fs::remove(dir / kNames);
  const long without = Run({"--update"}).MaxRssKiB;
  // A child's peak counts this process's memory at the fork: the file is
  // never held here while the program runs.
  constexpr std::size_t kSize = 64 << 20;
  constexpr long kLeewayKiB = 16 << 10;
  for (const std::string header : {"", "KALDREX names 1\n", "KALDREX names 2\n"}) {
    dir.WriteFile(kNames, header + std::string(kSize, '\0'));
    const ProcessResult result = Run({"--update"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "4 worksheets: 0 read, 4 kept, 0 dropped\n") << header;
    EXPECT_LE(result.MaxRssKiB, without + static_cast<long>(kSize >> 10) + kLeewayKiB) << header;
    std::printf("[ memory   ] names file of %zu MiB of NULs after %-17s: peak %ld KiB (%ld without one)\n", kSize >> 20,
                ::testing::PrintToString(header).c_str(), result.MaxRssKiB, without);
  }
}

TEST_F(NamesFile, ANamesFileTooLargeForMemoryIsNamedInTheFailure) {
  if (testing::kUnderAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more than any limit here";
  Update();
  const std::string list = dir.ReadFile("List123.Txt");
  constexpr std::size_t kSize = 64 << 20;
  dir.WriteFile(kNames, "KALDREX names 2\n" + std::string(kSize, '\0'));
  // Room to start and to read the list, not the names file.
  const ProcessResult update = Run({"--update"}, {.AddressSpaceLimit = (32 << 20) + static_cast<long>(kSize / 2)});
  EXPECT_EQ(update.Status, 1);
  EXPECT_EQ(update.Err, "kaldrex: cannot read .List123.Names in " + dir.path().string() +
                            ": Cannot allocate memory; nothing was updated (--update --complete rebuilds it)\n");
  EXPECT_EQ(dir.ReadFile("List123.Txt"), list);
}

}  // namespace
}  // namespace kaldrex
