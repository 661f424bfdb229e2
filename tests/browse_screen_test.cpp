/*
 * Runs the catalogue browser on scripted keys and compares the resulting screens cell by cell.
 * BrowseRun gives each run its own directory, list file, recorded screen and printer; a test
 * writes a list, queues keys and calls Run, which returns once Browse does. The backend keeps a
 * copy of the screen at each key read, so KeyScreens[i] is what stood there after i keys, and the
 * key that ends the run yields the screen after the one before it. The helpers compare such copies
 * with generated lines, whose numbers tell which part of the catalogue a page shows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "browser/browse_screen.h"
#include "browser/catalogue_report.h"
#include "browser/find_bar.h"
#include "platform/posix_file_service.h"
#include "support/cell_text.h"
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

// Character keys and extended keys are different kinds even when their codes agree:
// CharacterKey(27) is ESC, while ExtendedKey(27) is some other key to Browse. Several tests below
// depend on the difference.
constexpr KeyPress kEsc = CharacterKey(kEscape);
constexpr KeyPress kUp = ExtendedKey(scan::kUp);
constexpr KeyPress kDown = ExtendedKey(scan::kDown);
constexpr KeyPress kPgUp = ExtendedKey(scan::kPageUp);
constexpr KeyPress kPgDn = ExtendedKey(scan::kPageDown);
constexpr KeyPress kEnter = CharacterKey(13);
constexpr KeyPress kBackspace = CharacterKey(8);
// The cast keeps a character above 0x7F from turning into a negative number where char is signed.
constexpr KeyPress Key(char c) { return CharacterKey(static_cast<std::uint8_t>(c)); }

// One Browse call in a temporary catalogued directory, with the screen set up
// as the program sets it up.
struct BrowseRun {
  explicit BrowseRun(bool monochrome = false) : Backend(monochrome), Screen(Backend) {
    // The 14 passed here is the attribute the tests later expect in the cells of the page, blank
    // ones included.
    Screen.Windows.InitWindows(14, 0);
  }
  // Browse is given no path; it finds the file because Cwd has made Dir the current directory.
  void WriteList(std::string_view bytes) { Dir.WriteFile("List123.Txt", bytes); }
  void Push(const std::vector<KeyPress>& keys) {
    for (const KeyPress& key : keys) Backend.Push(key);
  }
  // The keys go behind any already pushed on Backend, so a test can queue resizes or pastes first.
  // Unless Browse is expected to return without reading a key, the last one has to end it, such as
  // ESC, Q or U.
  void Run(const std::vector<KeyPress>& keys) {
    Push(keys);
    const BrowseResult result = Browse(Screen, Files, Printer, State);
    ListMissing = result.ListMissing();
    Command = result.NextCommand;
  }
  const CellGrid& Cells() const { return Screen.Console.Cells(); }

  // Members are built in this order: Cwd takes its path from Dir, and Screen is built on Backend,
  // so neither pair may be swapped.
  testing::TempDir Dir;
  testing::ScopedCurrentDirectory Cwd{Dir.path()};
  testing::ScreenTraceBackend Backend;
  // The member shares its type's name, so the type is written with its namespace; unqualified, the
  // name would change its meaning within the class.
  kaldrex::Screen Screen;
  PosixFileService Files;
  testing::RecordingPrinter Printer;
  // Handed to Browse by each Run and still there afterwards, so a test can fill it beforehand and
  // inspect what Browse made of it.
  BrowseState State;
  bool ListMissing = false;
  kaldrex::Command Command = Command::kNone;
};

// Rows 1-23 of cells show catalogue lines top, top + 1, ... (each from column 1).
void ExpectPageFrom(const CellGrid& cells, int top, const std::string& context) {
  // A failed ASSERT leaves only this helper; the calling test carries on with its next page.
  for (int row = 1; row <= 23; ++row)
    ASSERT_EQ(GeneratedLineNumber(cells.RowText(row)), top + row - 1) << context << ", row " << row;
}

// Writes the first upto keys for a failure message, characters as themselves and extended keys as
// their scan code in angle brackets. The caller keeps upto within the number of keys.
std::string Describe(const std::vector<KeyPress>& keys, std::size_t upto) {
  std::string text;
  for (std::size_t i = 0; i < upto; ++i)
    text += keys[i].Character ? std::string(1, static_cast<char>(keys[i].Character))
                              : "<" + std::to_string(keys[i].Scan) + ">";
  return text;
}

TEST(BrowseScreenTest, ScrollingViewMovesByLineAndPageAndIsSilentAtItsLimits) {
  // With 300 lines and 23 to a page the last top is 300 - 23 + 1 = 278. Twelve Page Downs reach 1
  // + 23 * 12 = 277, the thirteenth is held at 278 instead of 300, Down stays there and Up gives
  // 277.
  std::vector<KeyPress> to_the_end(13, kPgDn);
  to_the_end.insert(to_the_end.end(), {kDown, kUp});
  std::vector<int> tops_to_the_end{1};
  for (int k = 1; k <= 12; ++k) tops_to_the_end.push_back(1 + 23 * k);
  tops_to_the_end.insert(tops_to_the_end.end(), {278, 278, 277});

  // The last top is Count - 22: 2 for 24 lines, 78 for 100 and 48 for 70. A page step that would
  // pass it stops on it, as 70 does on its way to 93, and a later Page Up counts from there: 77 -
  // 23 = 54.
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
    // ESC is added here and not in the table, since reading it records the screen after the last
    // listed key. That makes one screen more than there are keys, the same as the number of tops.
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
  // In this view S asks for scrolling that is not needed and gets one beep, a movement key gets
  // two, and keys without a meaning get none. An extended key with the code of S counts among the
  // last.
  const struct {
    KeyPress Key;
    int Beeps;
  } keys[] = {{Key('S'), 1},        {Key('s'), 1}, {kUp, 2},      {kDown, 2},
              {kPgUp, 2},           {kPgDn, 2},    {Key('X'), 0}, {ExtendedKey(scan::kLeft), 0},
              {ExtendedKey('S'), 0}};
  // No lines, one line and exactly a full page: 23 is the longest list that still gets the
  // one-page view on 25 rows.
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
          // A generated line is 78 characters long, which with the blank in column 0 and the one
          // in column 79 makes up the 80 of the row.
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
  // Five lines give the one-page view and fifty the scrolling one, so each command is tried in
  // both.
  for (int count : {5, 50}) {
    const struct {
      std::vector<KeyPress> Keys;
      kaldrex::Command Command;
      std::size_t Jobs;
      // The backend's own clock, which the version window moves on by its two seconds; the other
      // keys here leave it at 0.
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
      // U ends the call by itself, while P and V return to the page and need the ESC that follows;
      // a key left over would mean that Browse ended too early.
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
    // The second window opens at 2000, just when the first one's time is up, so nothing else in
    // between takes time on this clock.
    EXPECT_EQ(pause.AtMs, static_cast<std::int64_t>(2000 * i));
    EXPECT_EQ(pause.LengthMs, 2000);
    const CellGrid& cells = pause.Cells;
    // Frame of style 4 from column 24, row 6 to column 54, row 11 (0-based).
    EXPECT_EQ(cells.RowText(6).substr(35, 9), " KALDREX ");
    // The frame stands in columns 24 and 54, leaving columns 25 to 53, 29 characters, for the
    // text. The title's 9 characters are centred on the 31 columns of the frame: 24 + (31 - 9) / 2
    // = 35.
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
  // The window counts from 1 and the cells from 0: rows 2 to 24 here are cell rows 1 to 23, the
  // page between the two bars.
  EXPECT_EQ(run.Screen.Console.Window(), (TextWindow{1, 2, 80, 24}));
}

// Expected bar row: text, and for each cell 't' (a label or bar text) or 'f' (blank fill).
struct BarRow {
  std::string Text, Kinds;
};

BarRow TopBar(std::string_view dir, std::string_view date) {
  BarRow bar{std::string(80, ' '), std::string(80, 'f')};
  // Overwrites text and kinds in step, so both stay 80 long as long as the text fits: 50
  // characters of directory end at column 55, before "Updated:" at 63, and 8 of date end at column
  // 79. A longer date would lengthen the row and fail the size check in ExpectBar. An empty text
  // changes nothing.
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
  // The bytes 0x18 and 0x19 are the up and down arrows of CP437. The blank inside "Pg Dn" belongs
  // to the label and counts as text, the blanks between labels are fill: 21 + 28 + 31 cells.
  return {"Move: \x18 \x19 Pg Dn Pg Up" + std::string(28, ' ') + "  (P)rint  (U)pdate  ESC = Quit",
          "tttttftftftttttfttttt" + std::string(28, 'f') + std::string(31, 't')};
}

void ExpectBar(const CellGrid& cells, int row, const BarRow& bar, std::uint8_t fill, std::uint8_t text,
               const std::string& context) {
  // The loop below indexes Kinds up to column 79, so a bar of the wrong length has to stop the
  // helper first.
  ASSERT_EQ(bar.Text.size(), 80u);
  ASSERT_EQ(bar.Kinds.size(), 80u);
  EXPECT_EQ(cells.RowText(row), bar.Text) << context;
  for (int column = 0; column < 80; ++column)
    EXPECT_EQ(cells.at(column, row).Attribute, bar.Kinds[static_cast<std::size_t>(column)] == 't' ? text : fill)
        << context << ", row " << row << " column " << column;
}

TEST(BrowseScreenTest, BarsCellForCellOnMonochromeAndColourDisplays) {
  // On monochrome both attributes are 120, so there the t and f kinds make no difference; only the
  // colour case can tell a label from the fill.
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
    // A directory of that name exists but cannot be read as a file, so a mere test for existence
    // would not be enough to catch it.
    if (unreadable) std::filesystem::create_directory(run.Dir / "List123.Txt");
    // No key is queued, since Browse has to return by itself; it still draws empty bars and a
    // blank page and leaves its window open.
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
  // Cut to the 50 columns of its field this leaves "/srv/" and 45 of the d's, and the date
  // "03-05-1991" keeps 8 characters, "03-05-19".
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
    // An empty file is still a list file: it shows an empty page and waits for keys, unlike a
    // missing one.
    EXPECT_FALSE(run.ListMissing) << context;
    EXPECT_EQ(run.Command, Command::kQuit) << context;
    EXPECT_EQ(run.State.BrowseCount, c.Count) << context;
    EXPECT_EQ(run.State.ListDirText, c.Dir) << context;
    EXPECT_EQ(run.State.ListDateText, c.Date) << context;
    ExpectBar(run.Cells(), 0, TopBar(c.Dir, c.Date), 18, 31, context);
    // One beep for S and two for Down.
    EXPECT_EQ(run.Backend.BeepCount(), 3) << context << ": the one-page view";
    for (int row = c.Count + 1; row <= 23; ++row)
      EXPECT_EQ(run.Cells().RowText(row), std::string(80, ' ')) << context << ", row " << row;
  }
}

TEST(BrowseScreenTest, LongLinesStopAtColumn78AndShortLinesLeaveNoRemnants) {
  // Loading keeps 80 characters, so "9X" survives in the state, but the page shows only 78 from
  // column 1 on. The two stay off the screen, and column 79 remains blank.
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
  // Column 78 held the last character of the long line; after being overwritten it is a plain page
  // cell again.
  EXPECT_EQ(run.Cells().at(78, 1).Attribute, 14);
}

TEST(BrowseScreenTest, SizeColumnsOfEveryLineAddUpToTotalK) {
  const std::string front(70, '.');
  // The size is read from the eight columns after the first 70, or from what the line has of them,
  // and the sum is divided by 1024: 1536 + 512 + 1024 = 3072 gives 3.0. Text that is no number, a
  // blank field, a negative number and a line that ends too soon add nothing.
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
  // 1536 + 2560 = 4096 bytes, so 4.0.
  run.WriteList(ListFileBytes({GeneratedListLine(1, 1536), GeneratedListLine(2, 2560)}));
  run.Run({kEsc});
  EXPECT_DOUBLE_EQ(run.State.TotalK, 4.0);
  EXPECT_EQ(run.State.PageSize, 23);
}

bool Shows(const CellGrid& cells, std::string_view text) {
  // Searches row by row, so a text that runs over a row's end is not found.
  for (int row = 0; row < cells.Rows(); ++row)
    if (cells.RowText(row).find(text) != std::string::npos) return true;
  return false;
}

// Rows 1 .. page_size of cells show the generated lines from top, as many as
// there are of count, and blanks below them.
void ExpectPage(const CellGrid& cells, int top, int page_size, int count, const std::string& context) {
  for (int row = 1; row <= page_size; ++row) {
    const int number = top + row - 1;
    if (number <= count) {
      ASSERT_EQ(GeneratedLineNumber(cells.RowText(row)), number) << context << ", row " << row;
    } else {
      ASSERT_EQ(cells.RowText(row), std::string(80, ' ')) << context << ", row " << row;
    }
  }
}

TEST(BrowseScreenTest, ThePageIsTheScreenLessItsBarsAtEveryHeight) {
  const KeyPress home = ExtendedKey(scan::kHome), end = ExtendedKey(scan::kEnd);
  // The page is Rows - 2, so the last top for 100 lines is 79 at 24 rows, 78 at 25 and 63 at 40.
  // At 40 rows the second Page Down would go from 39 to 77 and is held at 63.
  const struct {
    int Rows, Count;
    std::vector<KeyPress> Keys;
    std::vector<int> Tops;  // at the start and after each key; empty: the one-page view
  } cases[] = {
      {24, 23, {kPgDn, kPgDn}, {1, 2, 2}},  // one line more than a page of 22
      {24, 100, {kPgDn, kPgDn, end, kPgUp, home, kUp}, {1, 23, 45, 79, 57, 1, 1}},
      {25, 100, {end, home, end, kDown}, {1, 78, 1, 78, 78}},
      {40, 100, {kPgDn, kPgDn, kPgDn, home}, {1, 39, 63, 63, 1}},
      {40, 38, {kDown, kPgDn, home, end}, {}},
  };
  for (const auto& c : cases) {
    const std::string context = std::to_string(c.Count) + " lines at 80x" + std::to_string(c.Rows);
    BrowseRun run;
    run.Backend.SetRows(c.Rows);
    run.WriteList(GeneratedListFile(c.Count));
    std::vector<KeyPress> keys = c.Keys;
    keys.push_back(kEsc);
    run.Run(keys);

    ASSERT_EQ(run.Cells().Rows(), c.Rows) << context;
    EXPECT_EQ(run.State.PageSize, c.Rows - 2) << context;
    ExpectBar(run.Cells(), c.Rows - 1, BottomBar(), 18, 31, context);
    EXPECT_EQ(run.Screen.Console.Window(), (TextWindow{1, 2, 80, c.Rows - 1})) << context;
    // In the one-page view each of the four movement keys, Home and End among them, beeps twice, 8
    // in all; scrolling stays silent.
    EXPECT_EQ(run.Backend.BeepCount(), c.Tops.empty() ? 2 * static_cast<int>(c.Keys.size()) : 0) << context;
    for (std::size_t i = 0; i < run.Backend.KeyScreens.size(); ++i)
      ExpectPage(run.Backend.KeyScreens[i], c.Tops.empty() ? 1 : c.Tops[i], c.Rows - 2, c.Count,
                 context + " after " + Describe(c.Keys, i));
  }
}

TEST(BrowseScreenTest, AResizeLaysTheScreenOutAgainKeepingTheTopLineWhereItCan) {
  BrowseRun run;
  run.WriteList(GeneratedListFile(100));
  run.Backend.Push(kPgDn);  // top 24
  run.Backend.PushResize(40);
  run.Backend.PushResize(25);
  run.Backend.Push(ExtendedKey(scan::kEnd));  // 78
  run.Backend.PushResize(40);                 // the last top of a 38-line page: 63
  run.Backend.PushResize(24);
  run.Run({kEsc});

  // A resize is read like a key and has its own screen: seven events, seven screens. At 40 rows
  // top 24 can stay, but 78 must fall back to 63. Shrinking to 24 rows keeps 63, since 79 is
  // allowed there; the earlier 78 is not brought back.
  const struct { int Rows, Top; } expected[] = {{25, 1}, {25, 24}, {40, 24}, {25, 24}, {25, 78}, {40, 63}, {24, 63}};
  const auto& screens = run.Backend.KeyScreens;
  ASSERT_EQ(screens.size(), std::size(expected));
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const std::string context = "key screen " + std::to_string(i);
    ASSERT_EQ(screens[i].Rows(), expected[i].Rows) << context;
    ExpectPage(screens[i], expected[i].Top, expected[i].Rows - 2, 100, context);
    ExpectBar(screens[i], 0, TopBar(testing::kFixtureDir, testing::kFixtureDate), 18, 31, context);
    ExpectBar(screens[i], expected[i].Rows - 1, BottomBar(), 18, 31, context);
  }
  EXPECT_EQ(screens[3], screens[1]) << "back at 80x25, cell for cell as before the resizes";
  EXPECT_EQ(run.Screen.Windows.Depth(), 1);
}

TEST(BrowseScreenTest, AResizeChoosesTheViewAfreshAndWaitsForAnOpenWindowToClose) {
  BrowseRun run;
  run.WriteList(GeneratedListFile(30));
  run.Backend.Push(kPgDn);     // the scrolling view: top 8
  run.Backend.Push(Key('?'));  // the help window, open while the terminal grows
  run.Backend.PushResize(40);
  run.Backend.Push(Key('x'));  // closes it
  run.Backend.Push(kDown);     // 30 lines on a page of 38: two beeps
  run.Run({kEsc});

  const auto& screens = run.Backend.KeyScreens;
  // Screen 2 is the one on which the resize arrives and screen 3 the one on which x does, both
  // still with 25 rows. Only screens 4 and 5, after the help has closed, have 40, and as 30 lines
  // now fit on one page the top returns to 1.
  ASSERT_EQ(screens.size(), 6u);
  ExpectPage(screens[1], 8, 23, 30, "after Page Down");
  ASSERT_EQ(screens[2].Rows(), 25) << "the help window keeps the layout it opened on";
  EXPECT_TRUE(Shows(screens[2], "/        find"));
  ASSERT_EQ(screens[3].Rows(), 25);
  for (const std::size_t i : {4u, 5u}) {
    ASSERT_EQ(screens[i].Rows(), 40) << i;
    ExpectPage(screens[i], 1, 38, 30, "laid out again once the window closed");
  }
  EXPECT_EQ(run.Backend.BeepCount(), 2);
}

TEST(BrowseScreenTest, QuitHelpHomeAndEndKeys) {
  const KeyPress f1 = ExtendedKey(scan::kF1);
  // Home and End give two beeps each on a single page, hence 4. An ESC that closes the help does
  // not quit as well, so that case needs a second one.
  const struct {
    int Count;
    std::vector<KeyPress> Keys;
    kaldrex::Command Command;
    int Beeps;
  } cases[] = {
      {5, {Key('q')}, Command::kQuit, 0},
      {50, {Key('Q')}, Command::kQuit, 0},
      {5, {ExtendedKey(scan::kHome), ExtendedKey(scan::kEnd), kEsc}, Command::kQuit, 4},
      {5, {f1, Key('x'), Key('?'), kEsc, kEsc}, Command::kQuit, 0},     // any key closes the help
      {50, {Key('/'), Key('9'), kEnter, Key('q')}, Command::kQuit, 0},  // filtered too
      // Scan codes that read as these characters are not those keys.
      {50, {ExtendedKey('Q'), ExtendedKey('?'), ExtendedKey('/'), kEsc}, Command::kQuit, 0},
  };
  for (const auto& c : cases) {
    const std::string context = std::to_string(c.Count) + " lines, keys " + Describe(c.Keys, c.Keys.size());
    BrowseRun run;
    run.WriteList(GeneratedListFile(c.Count));
    run.Run(c.Keys);
    EXPECT_EQ(run.Command, c.Command) << context;
    // Shows that the quitting key was the last one read and that none before it ended the call.
    EXPECT_EQ(run.Backend.KeysLeft(), 0u) << context;
    EXPECT_EQ(run.Backend.BeepCount(), c.Beeps) << context;
    EXPECT_EQ(run.Screen.Windows.Depth(), 1) << context;
  }

  // The help window over the page, and the page back as it was.
  BrowseRun run;
  run.WriteList(GeneratedListFile(50));
  run.Run({f1, kEsc, kEsc});
  const auto& screens = run.Backend.KeyScreens;
  ASSERT_EQ(screens.size(), 3u);
  for (const char* key : {" KALDREX Keys ", "Home", "End", "Pg Dn", "/        find", "Enter keeps", "Q        quit",
                          "F1 ?", "Ctrl-L", "Press any key"})
    EXPECT_TRUE(Shows(screens[1], key)) << key;
  EXPECT_EQ(screens[2], screens[0]);
}

// The numbers of the generated lines 1..count whose name or description holds digits.
std::vector<int> NumbersHolding(int count, const std::string& digits) {
  std::vector<int> numbers;
  // An empty digits string is found in any number and so yields the whole range. For "4" up to 100
  // the result is 4, 14, 24, 34, 40 to 49, 54 and so on to 94, 19 numbers.
  for (int n = 1; n <= count; ++n)
    if (std::to_string(n).find(digits) != std::string::npos) numbers.push_back(n);
  return numbers;
}

// Rows 1-23 show the generated lines numbers[top - 1 ...], then blanks.
void ExpectShown(const CellGrid& cells, const std::vector<int>& numbers, int top, const std::string& context) {
  for (int row = 1; row <= 23; ++row) {
    // Both top and row count from 1, the vector from 0: top 1 and row 1 give index 0. With no
    // numbers at all, each of the 23 rows must be blank.
    const std::size_t at = static_cast<std::size_t>(top - 1 + row - 1);
    if (at < numbers.size()) {
      ASSERT_EQ(GeneratedLineNumber(cells.RowText(row)), numbers[at]) << context << ", row " << row;
    } else {
      ASSERT_EQ(cells.RowText(row), std::string(80, ' ')) << context << ", row " << row;
    }
  }
}

// The find field as the bottom bar shows it.
std::string FieldRow(std::string_view text, std::string_view count) {
  std::string row = "Find: " + std::string(text) + "_";
  // Pads the field so that the count ends in the last column: "19 of 100" has 9 characters, so the
  // part before it is brought to 71.
  row.resize(80 - count.size(), ' ');
  return row + std::string(count);
}

TEST(BrowseScreenTest, FindNarrowsAsTypedWidensOnBackspaceAndEnterKeepsTheFilter) {
  BrowseRun run;
  run.WriteList(GeneratedListFile(100));
  // Enter closes the field and keeps the filter; the first ESC then drops it and only the second
  // one quits.
  run.Run({Key('/'), Key('4'), Key('2'), kBackspace, Key('2'), kEnter, kPgDn, kEsc, kEsc});

  const auto& screens = run.Backend.KeyScreens;
  ASSERT_EQ(screens.size(), 9u);
  const std::vector<int> all = NumbersHolding(100, ""), fours = NumbersHolding(100, "4");
  const std::vector<int> forty_two{42};
  const struct {
    // Refers to one of the three vectors above without copying it, so they have to outlive the
    // table.
    const std::vector<int>& Shown;
    std::string Bar;
  } expected[] = {
      {all, BottomBar().Text},
      {all, FieldRow("", "100 of 100")},
      {fours, FieldRow("4", "19 of 100")},
      {forty_two, FieldRow("42", "1 of 100")},
      {fours, FieldRow("4", "19 of 100")},
      {forty_two, FieldRow("42", "1 of 100")},
      {forty_two, BottomBar().Text.replace(22, 12, "/42 1 of 100")},
      {forty_two, BottomBar().Text.replace(22, 12, "/42 1 of 100")},  // one page: Page Down beeps
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const std::string context = "key screen " + std::to_string(i);
    ExpectShown(screens[i], expected[i].Shown, 1, context);
    EXPECT_EQ(screens[i].RowText(24), expected[i].Bar) << context;
  }
  // ESC drops the filter at the line that was at the top of the page.
  ExpectPageFrom(screens[8], 42, "after ESC");
  ExpectBar(screens[8], 24, BottomBar(), 18, 31, "after ESC");
  EXPECT_EQ(run.Command, Command::kQuit);
  // Both beeps come from the Page Down on a filtered page of a single line, which follows the
  // rules of the one-page view.
  EXPECT_EQ(run.Backend.BeepCount(), 2);
  EXPECT_EQ(run.State.TopLine, 42);
}

TEST(BrowseScreenTest, EscapeDropsTheFilterAtTheTopOfTheFilteredPageOrWhereFindBegan) {
  // 138 of the numbers up to 300 hold a 1, so the filtered list scrolls and its last top is 138 -
  // 22 = 116.
  const std::vector<int> ones = NumbersHolding(300, "1");  // more than a page
  ASSERT_GT(ones.size(), 46u);
  const int ones_last_top = static_cast<int>(ones.size()) - 22;
  const KeyPress end = ExtendedKey(scan::kEnd);
  const struct {
    std::vector<KeyPress> Keys;
    int Top;  // of the whole catalogue after the last key
    int Beeps;
  } cases[] = {
      {{Key('/'), Key('1'), kPgDn, kEsc}, ones[23], 0},  // ESC in the field
      {{Key('/'), Key('1'), kEnter, kPgDn, end, kEsc},
       std::min(ones[static_cast<std::size_t>(ones_last_top - 1)], 278),
       0},
      {{end, Key('/'), Key('1'), kEnter, kEsc}, 1, 0},
      // No match: an empty page and one beep, then back to where find began.
      {{kPgDn, kPgDn, Key('/'), Key('x'), Key('x'), kEsc}, 47, 1},
      {{kPgDn, kPgDn, Key('/'), Key('x'), kEnter, kEsc}, 47, 1},
      {{kPgDn, Key('/'), Key('x'), kBackspace}, 24, 1},  // widened to nothing: the page before
  };
  for (const auto& c : cases) {
    const std::string context = "keys " + Describe(c.Keys, c.Keys.size());
    BrowseRun run;
    run.WriteList(GeneratedListFile(300));
    std::vector<KeyPress> keys = c.Keys;
    // Where the case has already restored the whole view, this ESC quits and q stays unread; after
    // the Backspace case the ESC closes the field and q quits. Either way the screen after the
    // last listed key has been recorded.
    keys.insert(keys.end(), {kEsc, Key('q')});  // out of the field or the filter, then quit
    run.Run(keys);
    ASSERT_GT(run.Backend.KeyScreens.size(), c.Keys.size()) << context;
    const CellGrid& after = run.Backend.KeyScreens[c.Keys.size()];
    ExpectPageFrom(after, c.Top, context);
    // Backspace leaves the field open and empty, so the bar still shows the field with the full
    // count.
    EXPECT_EQ(after.RowText(24),
              c.Keys.back().Character == kBackspace.Character ? FieldRow("", "300 of 300") : BottomBar().Text)
        << context;
    EXPECT_EQ(run.Backend.BeepCount(), c.Beeps) << context;
  }

  BrowseRun run;
  run.WriteList(GeneratedListFile(300));
  run.Run({Key('/'), Key('x'), Key('x'), kEnter, kEsc, kEsc});
  const CellGrid& nothing = run.Backend.KeyScreens[3];
  ExpectShown(nothing, {}, 1, "no match");
  EXPECT_EQ(nothing.RowText(24), FieldRow("xx", "0 of 300"));
  // The kept filter has 27 columns of the bar from column 22 on, up to the blanks before (P)rint;
  // 12 characters are used and 15 stay blank.
  EXPECT_EQ(testing::CellText(run.Backend.KeyScreens[4], 22, 24, 27), "/xx 0 of 300" + std::string(15, ' '));
}

TEST(BrowseScreenTest, TheFilterInTheBarIsCutToFitItsCount) {
  EXPECT_EQ(FilterStatus("budget", 3, 250), "/budget 3 of 250");
  // The count is kept whole and the filter gives way: 27 columns less 17 for the count, a slash
  // and a blank leave 8 letters.
  EXPECT_EQ(FilterStatus(std::string(40, 'a'), 12345, 100000), "/" + std::string(8, 'a') + " 12,345 of 100,000");
  EXPECT_EQ(FilterStatus("budget", 1234567, 1234567), "/bud 1,234,567 of 1,234,567");
  // The two numbers and " of " take 30 characters by themselves, more than the field, so here the
  // result is cut to 27 as well.
  EXPECT_EQ(FilterStatus("x", 1234567890, 1234567890).size(), 27u);
}

TEST(BrowseScreenTest, PrintOnAFilteredViewPrintsTheKeptLinesWithTheirCountAndTotal) {
  BrowseRun run;
  run.WriteList(GeneratedListFile(100));
  // The mixed capitals show that find ignores case. The first p prints while the filter holds, the
  // ESC after it drops the filter, and P then prints everything.
  run.Run({Key('/'), Key('W'), Key('o'), Key('R'), Key('k'), Key('s'), Key('h'), Key('e'), Key('e'), Key('t'), Key(' '),
           Key('1'), kEnter, Key('p'), kEsc, Key('P'), kEsc});
  ASSERT_EQ(run.Printer.Jobs.size(), 2u);
  std::vector<std::string> kept;
  // The filter text ends in "1" directly after the word and its blank, so only numbers that begin
  // with 1 match; 21 or 31 hold the digit but do not.
  for (const int n : NumbersHolding(100, "1"))
    if (std::to_string(n).starts_with("1")) kept.push_back(GeneratedListLine(n));  // 1, 10-19, 100
  ASSERT_EQ(kept.size(), 12u);
  EXPECT_EQ(run.Printer.Jobs[0], FormatCatalogueReport(ParseListing(ListFileBytes(kept))));
  EXPECT_NE(run.Printer.Jobs[0].find("FILES:  12 BYTES:   24K"), std::string::npos);
  EXPECT_EQ(run.Printer.Jobs[1], FormatCatalogueReport(run.State)) << "the whole catalogue once ESC dropped it";
}

TEST(BrowseScreenTest, APasteIsTypedIntoTheFindFieldAndDoesNothingElsewhere) {
  BrowseRun run;
  run.WriteList(GeneratedListFile(100));
  run.Backend.Push(Key('/'));
  // ESC, tab, CR and LF are dropped and the rest is typed. The line end does not act as Enter, so
  // the field is still open for the key pushed next.
  run.Backend.PushPaste("work\x1b[sheet\t 42\r\n");  // control characters dropped
  run.Backend.Push(kEnter);
  // Holds a p and a u, which as keys would print and leave with an update; the empty printer and
  // the quit command below show that neither happened.
  run.Backend.PushPaste("see the copy u");  // outside the field: nothing
  run.Backend.Push(kEsc);
  run.Backend.Push(Key('/'));
  run.Backend.PushPaste("\xC3\xA9");  // UTF-8, typed as CP437
  run.Run({kEsc, kEsc});

  const auto& screens = run.Backend.KeyScreens;
  ASSERT_EQ(screens.size(), 9u);
  EXPECT_EQ(screens[2].RowText(24), FieldRow("work[sheet 42", "0 of 100"));
  ExpectShown(screens[2], {}, 1, "the paste as typed");
  EXPECT_EQ(screens[4], screens[3]) << "a paste outside the field changes nothing";
  EXPECT_EQ(run.Command, Command::kQuit);
  EXPECT_TRUE(run.Printer.Jobs.empty());
  // The two UTF-8 bytes of the accented e become the single CP437 byte 0x82, one character in the
  // field.
  EXPECT_EQ(screens[7].RowText(24), FieldRow("\x82", "0 of 100"));
}

}  // namespace
}  // namespace kaldrex
