#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "browser/browse_screen.h"
#include "platform/posix_file_service.h"
#include "support/list_fixture.h"
#include "support/recording_printer.h"
#include "support/screen_trace_backend.h"
#include "support/temp_dir.h"

namespace kaldrex {
namespace {

using testing::GeneratedLineNumber;
using testing::GeneratedListFile;
using testing::GeneratedListLine;
using testing::ListFileBytes;

constexpr KeyPress kEsc = CharacterKey(kEscape);
constexpr KeyPress kUp = ExtendedKey(scan::kUp);
constexpr KeyPress kDown = ExtendedKey(scan::kDown);
constexpr KeyPress kPgUp = ExtendedKey(scan::kPageUp);
constexpr KeyPress kPgDn = ExtendedKey(scan::kPageDown);
constexpr KeyPress Key(char c) { return CharacterKey(static_cast<std::uint8_t>(c)); }

// One Browse call in a temporary catalogued directory, with the screen set up
// as the program sets it up.
struct BrowseRun {
  explicit BrowseRun(bool monochrome = false) : Backend(monochrome), Screen(Backend) {
    Screen.Windows.InitWindows(14, 0);
  }
  void WriteList(std::string_view bytes) { Dir.WriteFile("List123.Txt", bytes); }
  void Push(const std::vector<KeyPress>& keys) {
    for (const KeyPress& key : keys) Backend.Push(key);
  }
  void Run(const std::vector<KeyPress>& keys) {
    Push(keys);
    const BrowseResult result = Browse(Screen, Files, Printer, State);
    ListMissing = result.ListMissing();
    Command = result.NextCommand;
  }
  const CellGrid& Cells() const { return Screen.Console.Cells(); }

  testing::TempDir Dir;
  testing::ScopedCurrentDirectory Cwd{Dir.path()};
  testing::ScreenTraceBackend Backend;
  kaldrex::Screen Screen;
  PosixFileService Files;
  testing::RecordingPrinter Printer;
  BrowseState State;
  bool ListMissing = false;
  kaldrex::Command Command = Command::kNone;
};

// Rows 1-23 of cells show catalogue lines top, top + 1, ... (each from column 1).
void ExpectPageFrom(const CellGrid& cells, int top, const std::string& context) {
  for (int row = 1; row <= 23; ++row)
    ASSERT_EQ(GeneratedLineNumber(cells.RowText(row)), top + row - 1) << context << ", row " << row;
}

std::string Describe(const std::vector<KeyPress>& keys, std::size_t upto) {
  std::string text;
  for (std::size_t i = 0; i < upto; ++i)
    text += keys[i].Character ? std::string(1, static_cast<char>(keys[i].Character))
                              : "<" + std::to_string(keys[i].Scan) + ">";
  return text;
}

TEST(BrowseScreenTest, ScrollingViewMovesByLineAndPageAndIsSilentAtItsLimits) {
  std::vector<KeyPress> to_the_end(13, kPgDn);
  to_the_end.insert(to_the_end.end(), {kDown, kUp});
  std::vector<int> tops_to_the_end{1};
  for (int k = 1; k <= 12; ++k) tops_to_the_end.push_back(1 + 23 * k);
  tops_to_the_end.insert(tops_to_the_end.end(), {278, 278, 277});

  const struct {
    int Count;
    std::vector<KeyPress> Keys;
    std::vector<int> Tops;  // line in row 1 at the start and after each key
  } cases[] = {
      {24, {kDown, kDown, kPgUp, kPgDn, kUp, kUp}, {1, 2, 2, 1, 2, 1, 1}},
      {100, {kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kUp, kPgUp, kDown}, {1, 24, 47, 70, 78, 78, 77, 54, 55}},
      {70, {kPgDn, kPgDn, kPgDn, kUp, kPgUp, kPgUp, kPgUp}, {1, 24, 47, 48, 47, 24, 1, 1}},
      {70, {Key('S'), Key('s'), Key('x'), ExtendedKey(scan::kLeft), kDown}, {1, 1, 1, 1, 1, 2}},
      {300, to_the_end, tops_to_the_end},
  };
  for (const auto& c : cases) {
    BrowseRun run;
    run.WriteList(GeneratedListFile(c.Count));
    std::vector<KeyPress> keys = c.Keys;
    keys.push_back(kEsc);
    run.Run(keys);

    EXPECT_EQ(run.State.BrowseCount, c.Count);
    EXPECT_EQ(run.Command, Command::kQuit);
    EXPECT_FALSE(run.ListMissing);
    ASSERT_EQ(run.Backend.KeyScreens.size(), c.Tops.size());
    for (std::size_t i = 0; i < c.Tops.size(); ++i)
      ExpectPageFrom(run.Backend.KeyScreens[i], c.Tops[i],
                     std::to_string(c.Count) + " lines after " + Describe(c.Keys, i));
    EXPECT_EQ(run.State.TopLine, c.Tops.back());
    EXPECT_EQ(run.Backend.BeepCount(), 0) << c.Count << " lines";
  }
}

TEST(BrowseScreenTest, OnePageViewShowsAllLinesAndBeepsInsteadOfMoving) {
  const struct {
    KeyPress Key;
    int Beeps;
  } keys[] = {{Key('S'), 1},        {Key('s'), 1}, {kUp, 2},      {kDown, 2},
              {kPgUp, 2},           {kPgDn, 2},    {Key('X'), 0}, {ExtendedKey(scan::kLeft), 0},
              {ExtendedKey('S'), 0}};
  for (int count : {0, 1, 23}) {
    for (const auto& k : keys) {
      BrowseRun run;
      run.WriteList(GeneratedListFile(count));
      run.Run({k.Key, kEsc});
      const std::string context = std::to_string(count) + " lines, key " + Describe({k.Key}, 1);
      EXPECT_EQ(run.Backend.BeepCount(), k.Beeps) << context;
      EXPECT_EQ(run.Command, Command::kQuit) << context;
      EXPECT_EQ(run.Cells(), run.Backend.KeyScreens.front()) << context << ": the page moved";
      for (int row = 1; row <= 23; ++row) {
        const std::string text = run.Cells().RowText(row);
        if (row <= count) {
          EXPECT_EQ(text, " " + GeneratedListLine(row) + " ") << context;
        } else {
          EXPECT_EQ(text, std::string(80, ' ')) << context << ", row " << row;
        }
        EXPECT_EQ(run.Cells().at(40, row).Attribute, 14) << context;
      }
    }
  }
}

TEST(BrowseScreenTest, CommandKeysInBothViewsIgnoringCaseButNotScanCodes) {
  for (int count : {5, 50}) {
    const struct {
      std::vector<KeyPress> Keys;
      kaldrex::Command Command;
      std::size_t Jobs;
      std::int64_t ElapsedMs;
    } cases[] = {
        {{Key('u')}, Command::kUpdate, 0, 0},
        {{Key('U')}, Command::kUpdate, 0, 0},
        {{Key('p'), Key('P'), kEsc}, Command::kQuit, 2, 0},
        {{Key('v'), kEsc}, Command::kQuit, 0, 2000},
        // Scan codes that read as letters or ESC are not those keys.
        {{ExtendedKey('U'), ExtendedKey('V'), ExtendedKey(27), kEsc}, Command::kQuit, 0, 0},
    };
    for (const auto& c : cases) {
      BrowseRun run;
      run.WriteList(GeneratedListFile(count));
      run.Run(c.Keys);
      const std::string context = std::to_string(count) + " lines, keys " + Describe(c.Keys, c.Keys.size());
      EXPECT_EQ(run.Command, c.Command) << context;
      EXPECT_EQ(run.Printer.Jobs.size(), c.Jobs) << context;
      EXPECT_EQ(run.Backend.NowMs(), c.ElapsedMs) << context;
      EXPECT_EQ(run.Backend.KeysLeft(), 0u) << context;
      EXPECT_EQ(run.Screen.Windows.Depth(), 1) << context << ": the browse window stays open";
    }
  }
}

TEST(BrowseScreenTest, VersionWindowTwiceInARowShowsTwoSecondsEachAndGivesTheScreenBack) {
  BrowseRun run;
  run.WriteList(GeneratedListFile(30));
  run.Run({Key('V'), Key('v'), kEsc});

  ASSERT_EQ(run.Backend.pauses.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const testing::ShownPause& pause = run.Backend.pauses[i];
    EXPECT_EQ(pause.AtMs, static_cast<std::int64_t>(2000 * i));
    EXPECT_EQ(pause.LengthMs, 2000);
    const CellGrid& cells = pause.Cells;
    // Frame of style 4 from column 24, row 6 to column 54, row 11 (0-based).
    EXPECT_EQ(cells.RowText(6).substr(35, 9), " KALDREX ");
    EXPECT_EQ(cells.RowText(8).substr(25, 29), "    Version Number 1.2       ");
    EXPECT_EQ(cells.RowText(9).substr(25, 29), "  Kaldrex Team  Ely, Minn    ");
    EXPECT_EQ(cells.RowText(12), run.Backend.KeyScreens[0].RowText(12)) << "nothing below the window changes";
    for (int row = 6; row <= 11; ++row) {
      EXPECT_EQ(cells.at(24, row).Attribute, 14);
      EXPECT_EQ(cells.at(54, row).Attribute, 14);
      EXPECT_NE(cells.at(24, row).Character, ' ') << "frame at row " << row;
    }
  }
  ASSERT_EQ(run.Backend.KeyScreens.size(), 3u);
  EXPECT_EQ(run.Backend.KeyScreens[1], run.Backend.KeyScreens[0]);
  EXPECT_EQ(run.Backend.KeyScreens[2], run.Backend.KeyScreens[0]);
  EXPECT_EQ(run.Screen.Windows.Depth(), 1);
  EXPECT_EQ(run.Screen.Console.Window(), (TextWindow{1, 2, 80, 24}));
}

// Expected bar row: text, and for each cell 't' (a label or bar text) or 'f' (blank fill).
struct BarRow {
  std::string Text, Kinds;
};

BarRow TopBar(std::string_view dir, std::string_view date) {
  BarRow bar{std::string(80, ' '), std::string(80, 'f')};
  const auto put = [&](std::size_t column, std::string_view text) {
    bar.Text.replace(column, text.size(), text);
    bar.Kinds.replace(column, text.size(), std::string(text.size(), 't'));
  };
  put(0, "Dir:");
  put(63, "Updated:");
  put(6, dir);
  put(72, date);
  return bar;
}

BarRow BottomBar() {
  return {"Move: \x18 \x19 Pg Dn Pg Up" + std::string(28, ' ') + "  (P)rint  (U)pdate  ESC = Quit",
          "tttttftftftttttfttttt" + std::string(28, 'f') + std::string(31, 't')};
}

void ExpectBar(const CellGrid& cells, int row, const BarRow& bar, std::uint8_t fill, std::uint8_t text,
               const std::string& context) {
  ASSERT_EQ(bar.Text.size(), 80u);
  ASSERT_EQ(bar.Kinds.size(), 80u);
  EXPECT_EQ(cells.RowText(row), bar.Text) << context;
  for (int column = 0; column < 80; ++column)
    EXPECT_EQ(cells.at(column, row).Attribute, bar.Kinds[static_cast<std::size_t>(column)] == 't' ? text : fill)
        << context << ", row " << row << " column " << column;
}

TEST(BrowseScreenTest, BarsCellForCellOnMonochromeAndColourDisplays) {
  const struct {
    bool Monochrome;
    std::uint8_t Fill, Text;
  } displays[] = {{true, 120, 120}, {false, 18, 31}};
  for (const auto& d : displays) {
    const std::string context = d.Monochrome ? "monochrome" : "colour";
    BrowseRun run(d.Monochrome);
    run.WriteList(GeneratedListFile(3));
    run.Run({kEsc});
    ExpectBar(run.Cells(), 0, TopBar(testing::kFixtureDir, testing::kFixtureDate), d.Fill, d.Text, context);
    ExpectBar(run.Cells(), 24, BottomBar(), d.Fill, d.Text, context);
    EXPECT_EQ(run.State.BarAttr, d.Text) << context;
    EXPECT_EQ(run.Cells().at(1, 1).Attribute, 14) << context;
  }
}

TEST(BrowseScreenTest, MissingOrUnreadableListFileReportsMissingWithoutReadingAKey) {
  for (const bool unreadable : {false, true}) {
    const std::string context = unreadable ? "a directory in the list file's place" : "no list file";
    BrowseRun run;
    // What a previous call loaded does not survive.
    run.State = BrowseState{ParseListing("old\r\n/dir\r\n01-01-01\r\n")};
    run.State.BrowseCount = 1;
    run.State.ListDirText = "old";
    if (unreadable) std::filesystem::create_directory(run.Dir / "List123.Txt");
    run.Run({});

    EXPECT_TRUE(run.ListMissing) << context;
    EXPECT_EQ(run.Command, Command::kNone) << context;
    EXPECT_EQ(run.Backend.KeyReads(), 0) << context;
    EXPECT_EQ(run.State.BrowseCount, 0) << context;
    EXPECT_EQ(run.State.LineCount(), 0u) << context;
    EXPECT_EQ(run.State.ListDirText, "") << context;
    ExpectBar(run.Cells(), 0, TopBar("", ""), 18, 31, context);
    ExpectBar(run.Cells(), 24, BottomBar(), 18, 31, context);
    for (int row = 1; row <= 23; ++row) EXPECT_EQ(run.Cells().RowText(row), std::string(80, ' ')) << context;
    EXPECT_EQ(run.Screen.Windows.Depth(), 1) << context;
    EXPECT_EQ(run.Screen.Console.Window(), (TextWindow{1, 2, 80, 24})) << context;
  }
}

TEST(BrowseScreenTest, BarTextsComeFromTheLastTwoLinesCutToTheirFields) {
  const std::string long_dir = "/srv/" + std::string(50, 'd') + "/tail";  // 60 characters
  const struct {
    std::string Bytes;
    int Count;
    std::string Dir, Date;
  } cases[] = {
      {ListFileBytes({GeneratedListLine(1)}, long_dir, "03-05-1991"), 1, long_dir.substr(0, 50), "03-05-19"},
      {ListFileBytes({}), 0, std::string(testing::kFixtureDir), std::string(testing::kFixtureDate)},
      // Fewer than two lines: whatever trailer line there is gives the date.
      {"03-05-91 and more\r\n", 0, "", "03-05-91"},
      {"", 0, "", ""},
  };
  for (const auto& c : cases) {
    BrowseRun run;
    run.WriteList(c.Bytes);
    run.Run({Key('S'), kDown, kEsc});
    const std::string context = "file " + ::testing::PrintToString(c.Bytes);
    EXPECT_FALSE(run.ListMissing) << context;
    EXPECT_EQ(run.Command, Command::kQuit) << context;
    EXPECT_EQ(run.State.BrowseCount, c.Count) << context;
    EXPECT_EQ(run.State.ListDirText, c.Dir) << context;
    EXPECT_EQ(run.State.ListDateText, c.Date) << context;
    ExpectBar(run.Cells(), 0, TopBar(c.Dir, c.Date), 18, 31, context);
    EXPECT_EQ(run.Backend.BeepCount(), 3) << context << ": the one-page view";
    for (int row = c.Count + 1; row <= 23; ++row)
      EXPECT_EQ(run.Cells().RowText(row), std::string(80, ' ')) << context << ", row " << row;
  }
}

TEST(BrowseScreenTest, LongLinesStopAtColumn78AndShortLinesLeaveNoRemnants) {
  const std::string long_line = std::string(78, 'L') + "9X" + std::string(20, 'Z');  // 100 characters
  std::vector<std::string> lines;
  for (int number = 1; number <= 30; ++number) lines.push_back(GeneratedListLine(number));
  lines[0] = long_line;
  lines[1] = "SHORT";
  BrowseRun run;
  run.WriteList(ListFileBytes(lines));
  run.Run({kDown, kEsc});

  EXPECT_EQ(run.State.Line(0), long_line.substr(0, 80)) << "loaded as read, up to 80 characters";
  const CellGrid& first_page = run.Backend.KeyScreens[0];
  EXPECT_EQ(first_page.RowText(1), " " + std::string(78, 'L') + " ");
  EXPECT_EQ(first_page.RowText(2), " SHORT" + std::string(74, ' '));
  EXPECT_EQ(first_page.at(0, 2).Character, ' ') << "nothing runs on into the next row";
  // After Down the short line stands in row 1, over the long one.
  EXPECT_EQ(run.Cells().RowText(1), " SHORT" + std::string(74, ' '));
  EXPECT_EQ(run.Cells().at(78, 1).Attribute, 14);
}

TEST(BrowseScreenTest, SizeColumnsOfEveryLineAddUpToTotalK) {
  const std::string front(70, '.');
  const struct {
    std::vector<std::string> Lines;
    double TotalK;
  } cases[] = {
      {{front + "    1536", "dir", "date"}, 1.5},
      {{front + "    1536", front + "     512", front + "    1024", "dir", "date"}, 3.0},
      {{front + "  12a4  ", front + "        ", front + "   -1024", front, "dir", "date"}, 0.0},
      {{front + "  15", "dir", "date"}, 15.0 / 1024},           // as many of the columns as the line has
      {{front + "    2048", front + "    1024", "date"}, 3.0},  // trailer lines count too
      {{"dir", "date"}, 0.0},
  };
  for (const auto& c : cases) {
    std::string bytes;
    for (const std::string& line : c.Lines) bytes += line + "\r\n";
    EXPECT_DOUBLE_EQ(ParseListing(bytes).TotalK, c.TotalK) << ::testing::PrintToString(c.Lines);
  }

  BrowseRun run;
  run.WriteList(ListFileBytes({GeneratedListLine(1, 1536), GeneratedListLine(2, 2560)}));
  run.Run({kEsc});
  EXPECT_DOUBLE_EQ(run.State.TotalK, 4.0);
  EXPECT_EQ(run.State.PageSize, 23);
}

}  // namespace
}  // namespace kaldrex
