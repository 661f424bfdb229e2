/*
 * Plays whole sessions of the interactive program and checks what the user would have seen and
 * what was left on disk. Each test fills the fixture's directory, queues its keys before Run and
 * then looks at the evidence. KeyScreens holds the screen as it stood at each key read, so its
 * indexes follow the queued keys, and a key added to a script shifts the later ones. Changes in
 * mid-session go through before_read, whose argument is the index of the read about to happen, or
 * through on_replace, which fires while an update puts its list in place. ReadError and
 * ReplaceError make the file service fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "catalogue/list_file.h"
#include "platform/runtime_error.h"
#include "support/fifo.h"
#include "support/program_fixture.h"
#include "support/worksheet_writer.h"

namespace kaldrex {
namespace {

using testing::ProgramFixture;

constexpr std::uint8_t kEsc = 27;
// One cell longer than the 44-character message under it, so the last cell of the rule is checked
// as well.
const std::string kRule45(45, '\xC4');

// The tests expect at most 40 characters of the directory on the screen and in the list, so the
// path is cut the same way. A shorter path comes back whole, and callers take the length to
// compare from the result.
std::string DirText(const ProgramFixture& f) { return f.Dir.path().string().substr(0, 40); }

// Finds text at any column, for checks that should not depend on where a window stands. Each row
// is searched by itself, so a phrase wrapped over two rows is not found.
bool Shows(const CellGrid& cells, std::string_view text) {
  for (int row = 0; row < 25; ++row)
    if (cells.RowText(row).find(text) != std::string::npos) return true;
  return false;
}

TEST(ProgramRun, FirstRunShowsSplashBarsAndListNotFoundThenCBuildsTheList) {
  ProgramFixture f;
  f.AddWorksheet("BUDGET.WK1", "Budget 1991");
  f.AddWorksheet("sales.wk1", "Sales plan");
  // c is read at the list-not-found prompt (screen 0) and ESC at the browse screen (screen 1),
  // which gives the two indexes used below.
  f.Backend.PushKeys("c");
  f.Backend.PushKey(kEsc);
  ASSERT_EQ(f.Run(), 0);

  // The splash: half a second, the brand line centred in its window.
  ASSERT_FALSE(f.Backend.pauses.empty());
  const auto& splash = f.Backend.pauses.front();
  EXPECT_EQ(splash.LengthMs, 500);
  EXPECT_EQ(ProgramFixture::Text(splash.Cells, 35, 8, 9), " KALDREX ");
  // The literal is split before each E because a hex escape takes in all the hex digits that
  // follow: E would become part of the escape and not a letter. Nine letters with ten \xFA bytes
  // around them fill the 19 cells.
  EXPECT_EQ(ProgramFixture::Text(splash.Cells, 30, 10, 19),
            "\xFAT\xFAO\xFAR\xFAV\xFA"
            "E\xFAL\xFAI\xFAN\xFA"
            "E\xFA");

  // The list-not-found prompt over the empty browse screen with its bars.
  ASSERT_GE(f.Backend.KeyScreens.size(), 2u);
  const CellGrid& prompt = f.Backend.KeyScreens[0];
  EXPECT_EQ(ProgramFixture::Text(prompt, 0, 0, 4), "Dir:");
  EXPECT_EQ(ProgramFixture::Text(prompt, 6, 0, 10), std::string(10, ' '));  // no directory text yet
  EXPECT_EQ(ProgramFixture::Text(prompt, 49, 24, 31), "  (P)rint  (U)pdate  ESC = Quit");
  EXPECT_EQ(ProgramFixture::Text(prompt, 17, 8, static_cast<int>(DirText(f).size())), DirText(f));
  EXPECT_EQ(ProgramFixture::Text(prompt, 17, 9, 45), kRule45);
  EXPECT_EQ(ProgramFixture::Text(prompt, 17, 11, 44), "Worksheet List Not Found in Above Directory!");
  EXPECT_EQ(ProgramFixture::Text(prompt, 26, 13, 28), "(C)reate List or ESC to Quit");
  EXPECT_EQ(prompt.at(14, 6).Character, 0xDB);
  EXPECT_EQ(prompt.at(14, 7).Character, 0xDD);
  EXPECT_EQ(prompt.at(64, 7).Character, 0xDE);

  // C: a complete update without the update-type question, then the new catalogue.
  EXPECT_EQ(f.ScreensShowing(22, 9, "Select Type of Update Desired....."), 0);
  const CellGrid& browse = f.Backend.KeyScreens[1];
  EXPECT_EQ(ProgramFixture::Text(browse, 1, 1, 20), "BUDGET   Budget 1991");
  EXPECT_EQ(ProgramFixture::Text(browse, 1, 2, 19), "SALES    Sales plan");
  EXPECT_EQ(ProgramFixture::Text(browse, 72, 0, 8), "12-22-26");
  const std::string list = f.ListFile();
  EXPECT_NE(list.find("BUDGET   Budget 1991"), std::string::npos);
  // The list closes with two lines, the directory and the date, each ended by CR LF. ends_with
  // also shows that nothing comes after them.
  EXPECT_TRUE(list.ends_with(DirText(f) + "\r\n12-22-26\r\n"));
}

TEST(ProgramRun, EscAtTheFirstPromptEndsWithTheFarewellLineOnABlankScreen) {
  ProgramFixture f;
  f.AddWorksheet("A.WK1", "a");
  f.Backend.PushKeys("xq");  // ignored
  f.Backend.PushKey(kEsc);
  ASSERT_EQ(f.Run(), 0);
  EXPECT_FALSE(f.ListFileExists());
  const std::string farewell = "Thanks For Using KALDREX  **  The Kaldrex Team  Ely, MN";
  ASSERT_EQ(farewell.size(), 55u);
  // 55 characters of farewell and 25 blanks fill the 80 columns, so anything left over from the
  // browse bar on this row would show.
  EXPECT_EQ(f.Text(0, 0, 80), farewell + std::string(25, ' '));
  for (int column = 0; column < 55; ++column) EXPECT_EQ(f.Screen.Console.Cells().at(column, 0).Attribute, 14);
  for (int row = 1; row < 25; ++row) {
    EXPECT_EQ(f.Text(0, row, 80), std::string(80, ' ')) << row;
    // ASSERT stops at the first wrong cell, where EXPECT could report up to 1,920 of them (24 rows
    // of 80).
    for (int column = 0; column < 80; ++column) ASSERT_EQ(f.Screen.Console.Cells().at(column, row).Attribute, 7);
  }
  EXPECT_EQ(f.Screen.Console.CursorRow(), 2);
  EXPECT_EQ(f.Screen.Console.CursorColumn(), 1);
  EXPECT_FALSE(f.Screen.Console.CursorShapeNow().Hidden());
  // No window may stay on the stack, although the run was ended from inside a prompt.
  EXPECT_EQ(f.Screen.Windows.Depth(), 0);
}

TEST(ProgramRun, UpdateAlwaysAsksTheTypeEvenRightAfterTheListWasBuilt) {
  ProgramFixture f;
  f.AddWorksheet("B.WK1", "b");
  f.Backend.PushKeys("c");                // build the first list: no question
  f.Backend.PushKeys("u");                // asks
  f.Backend.PushKey(kEsc);                // ignored by the update-type prompt
  f.Backend.PushExtended(scan::kPageUp);  // Page Up counts as I
  f.Backend.PushKeys("ui");               // asks again
  f.Backend.PushKeys("U");
  f.Backend.PushExtended(scan::kF9);  // F9 counts as C
  f.Backend.PushKey(kEsc);
  ASSERT_EQ(f.Run(), 0);
  // An empty queue shows that the run ended at the last ESC and not at the earlier one, which the
  // update-type prompt had to ignore.
  EXPECT_EQ(f.Backend.KeysLeft(), 0u);
  // Key reads at the prompt: ESC and PgUp's 0, then i, then F9's 0 (a scan code
  // is the second half of a key already read).
  EXPECT_EQ(f.ScreensShowing(22, 9, "Select Type of Update Desired....."), 4);
  // Screen 0 is the list-not-found prompt and screen 1 the browse screen that read u, so 2 is the
  // first update-type prompt.
  const CellGrid& prompt = f.Backend.KeyScreens[2];
  EXPECT_EQ(ProgramFixture::Text(prompt, 36, 6, 7), " VORDA ");
  EXPECT_EQ(ProgramFixture::Text(prompt, 31, 11, 13), "(I)ncremental");
  EXPECT_EQ(ProgramFixture::Text(prompt, 31, 12, 10), "(C)omplete");
}

TEST(ProgramRun, F1OrQuestionMarkShowsThePromptsKeysAndAnyKeyGoesBack) {
  ProgramFixture f;
  f.AddWorksheet("B.WK1", "b");
  f.Backend.PushKeys("?x");           // the list-not-found prompt's help, closed by x
  f.Backend.PushExtended(scan::kF1);  // again
  f.Backend.PushKey(kEsc);            // closes the help only
  f.Backend.PushKeys(";c");           // F1's scan code as a character: nothing
  f.Backend.PushKeys("u?ii");         // the update-type prompt's help; the first i closes it
  f.Backend.PushKey(kEsc);
  ASSERT_EQ(f.Run(), 0);
  EXPECT_EQ(f.Backend.KeysLeft(), 0u);
  EXPECT_TRUE(f.ListFileExists());

  // Reads by index: 0 is ?, 1 x, 2 F1, 3 ESC, 4 the semicolon, 5 c, 6 u, 7 ?, 8 and 9 the two i,
  // 10 the last ESC. F1 is queued as two codes but gives a single screen.
  const auto& screens = f.Backend.KeyScreens;
  ASSERT_EQ(screens.size(), 11u);
  for (const std::size_t help : {1u, 3u}) {
    EXPECT_TRUE(Shows(screens[help], "C        create the list: a complete update")) << help;
    EXPECT_TRUE(Shows(screens[help], "F1 ?     this help")) << help;
    EXPECT_TRUE(Shows(screens[help], " KALDREX Keys ")) << help;
  }
  // Comparing whole grids shows that closing the help brings back what it covered, and, at 5, that
  // the lone semicolon changed nothing.
  for (const std::size_t back : {2u, 4u, 5u}) EXPECT_EQ(screens[back], screens[0]) << back;
  EXPECT_TRUE(Shows(screens[8], "I        an incremental update"));
  EXPECT_EQ(screens[9], screens[7]);
  EXPECT_EQ(f.ScreensShowing(22, 9, "Select Type of Update Desired....."), 2) << "the help covers it";
}

TEST(ProgramRun, IncrementalUpdateKeepsStoredDescriptionsAndCompleteRenewsThem) {
  ProgramFixture f;
  f.AddWorksheet("B.WK1", "Old B");
  f.AddWorksheet("C.WK1", "Old C");
  f.Backend.PushKeys(
      "c"
      "ui"
      "uc");
  f.Backend.PushKey(kEsc);
  std::string after_incremental;
  // reads counts the keys already taken: 1 is after c, and 3 is after c, u and i, when the
  // incremental update is finished and the complete one has not been asked for.
  f.Backend.before_read = [&](int reads) {
    if (reads == 1) {  // between building the list and U: B edited, D new, C gone
      f.AddWorksheet("B.WK1", "New B");
      f.AddWorksheet("D.WK1", "New D");
      std::filesystem::remove(f.Dir / "C.WK1");
    }
    if (reads == 3) after_incremental = f.ListFile();
  };
  ASSERT_EQ(f.Run(), 0);
  // B.WK1 was rewritten before this update, so finding Old B means that the description came from
  // the stored list and not from the worksheet.
  EXPECT_NE(after_incremental.find("B        Old B"), std::string::npos);
  EXPECT_NE(after_incremental.find("D        New D"), std::string::npos);
  EXPECT_EQ(after_incremental.find("C        Old C"), std::string::npos);
  const std::string list = f.ListFile();
  EXPECT_NE(list.find("B        New B"), std::string::npos);
  EXPECT_NE(list.find("D        New D"), std::string::npos);
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 4);  // B and D, then the directory and the date
}

TEST(ProgramRun, NoWorksheetsPromptEndsTheRunAndLeavesTheListAsItWas) {
  ProgramFixture f;
  f.AddWorksheet("A.WK1", "a");
  f.Backend.PushKeys("c");
  f.Backend.PushKeys("ui");
  f.Backend.PushKeys("cu ");  // ignored by the no-worksheets prompt
  f.Backend.PushExtended(scan::kF9);
  f.Backend.PushKey(kEsc);
  std::string before;
  // The worksheet goes only after the list is built, so the update meets an existing list and
  // nothing to put in it.
  f.Backend.before_read = [&](int reads) {
    if (reads == 1) {
      before = f.ListFile();
      std::filesystem::remove(f.Dir / "A.WK1");
    }
  };
  ASSERT_EQ(f.Run(), 0);
  EXPECT_EQ(f.Backend.KeysLeft(), 0u);
  EXPECT_EQ(f.ListFile(), before);
  // c, u and i were read from screens 0 to 2, so the no-worksheets prompt is first seen at 3.
  const CellGrid& prompt = f.Backend.KeyScreens[3];
  EXPECT_EQ(ProgramFixture::Text(prompt, 13, 8, static_cast<int>(DirText(f).size())), DirText(f));
  EXPECT_EQ(ProgramFixture::Text(prompt, 13, 9, 52), std::string(52, '\xC4'));
  EXPECT_EQ(ProgramFixture::Text(prompt, 13, 10, 52), "ERROR - No Worksheet Files Found In Above Directory!");
  EXPECT_EQ(ProgramFixture::Text(prompt, 34, 13, 11), "ESC to Quit");
  EXPECT_EQ(f.ScreensShowing(34, 13, "ESC to Quit"), 5);  // c, u, blank, F9 (its 0), ESC
  // The only ESC was spent at the no-worksheets prompt, so the farewell shows that this prompt
  // ends the run and does not lead back to the browse screen.
  EXPECT_EQ(f.Text(0, 0, 8), "Thanks F");
}

TEST(ProgramRun, UpdatingNoticeShowsOverABlankListArea) {
  ProgramFixture f;
  f.AddWorksheet("A.WK1", "a");
  f.Backend.PushKeys("c");
  f.Backend.PushKey(kEsc);
  CellGrid during;
  // No key is read while the notice is up, so KeyScreens cannot hold it. The grid is copied from
  // inside the replace hook, in the middle of the update.
  f.Files.on_replace = [&] { during = f.Screen.Console.Cells(); };
  ASSERT_EQ(f.Run(), 0);
  EXPECT_EQ(ProgramFixture::Text(during, 24, 9, 29), "Updating Directory Now.......");
  EXPECT_EQ(ProgramFixture::Text(during, 35, 6, 9), " KALDREX ");
  EXPECT_EQ(ProgramFixture::Text(during, 0, 1, 80), std::string(80, ' '));
  EXPECT_EQ(ProgramFixture::Text(during, 0, 0, 4), "Dir:");  // the bars stay
  EXPECT_EQ(ProgramFixture::Text(during, 0, 24, 5), "Move:");
}

TEST(ProgramRun, AHundredUpdatesKeepTheWindowStackBounded) {
  ProgramFixture f;
  f.AddWorksheet("A.WK1", "a");
  f.Backend.PushKeys("c");
  // Even i asks for a complete update and odd i for an incremental one, 50 of each.
  for (int i = 0; i < 100; ++i) f.Backend.PushKeys(i % 2 ? "ui" : "uc");
  f.Backend.PushKey(kEsc);
  int deepest = 0;
  // The depth is sampled at each key read, so a window opened and closed between two reads does
  // not count.
  f.Backend.before_read = [&](int) { deepest = std::max(deepest, f.Screen.Windows.Depth()); };
  ASSERT_EQ(f.Run(), 0);
  EXPECT_EQ(f.Backend.KeysLeft(), 0u);
  EXPECT_LE(deepest, 2);  // the browse window and one prompt
  EXPECT_EQ(f.Backend.BeepCount(), 0);
  EXPECT_EQ(f.Text(0, 0, 8), "Thanks F");
}

TEST(ProgramRun, AListThatCannotBeWrittenIsReportedAndAskedForAgain) {
  ProgramFixture f;
  f.AddWorksheet("A.WK1", "a");
  // Set before the run, so even the first list cannot be written. There is no earlier list to fall
  // back on, and the program has to ask again.
  f.Files.ReplaceError = std::make_error_code(std::errc::no_space_on_device);
  f.Backend.PushKeys("c");
  f.Backend.PushKeys("x");  // goes on from the notice
  f.Backend.PushKey(kEsc);  // at the list-not-found prompt again
  ASSERT_EQ(f.Run(), 0);
  EXPECT_EQ(f.Backend.KeysLeft(), 0u);
  EXPECT_FALSE(f.ListFileExists());
  ASSERT_EQ(f.Backend.KeyScreens.size(), 3u);
  const CellGrid& notice = f.Backend.KeyScreens[1];
  bool reason_shown = false;
  for (int row = 0; row < 25; ++row)
    reason_shown |= notice.RowText(row).find("No space left on device") != std::string::npos;
  EXPECT_TRUE(reason_shown);
  EXPECT_EQ(ProgramFixture::Text(f.Backend.KeyScreens[2], 17, 11, 44), "Worksheet List Not Found in Above Directory!");
}

TEST(ProgramRun, AFailedWriteLeavesThePreviousListWholeAndShown) {
  ProgramFixture f;
  f.AddWorksheet("A.WK1", "first");
  f.Backend.PushKeys(
      "c"
      "uc"
      "x");
  f.Backend.PushKey(kEsc);
  std::string before;
  // The first list is written without trouble. Only then is the worksheet changed and the error
  // set, so a list replaced after all would say second.
  f.Backend.before_read = [&](int reads) {
    if (reads == 1) {
      before = f.ListFile();
      f.AddWorksheet("A.WK1", "second");
      f.Files.ReplaceError = std::make_error_code(std::errc::read_only_file_system);
    }
  };
  ASSERT_EQ(f.Run(), 0);
  EXPECT_EQ(f.ListFile(), before);
  // The last screen is the one ESC was read from, after x had closed the notice: the old catalogue
  // is on show again.
  EXPECT_EQ(ProgramFixture::Text(f.Backend.KeyScreens.back(), 1, 1, 14), "A        first");
}

TEST(ProgramRun, AListThatCannotBeReadAfterTheUpdateIsReported) {
  ProgramFixture f;
  f.AddWorksheet("A.WK1", "a");
  f.Backend.PushKeys(
      "c"
      "x");
  f.Backend.PushKey(kEsc);
  // The error appears only once the update is replacing the list. The start of the run and the
  // reading of the worksheets come before it, so reading the new list back is what fails.
  f.Files.on_replace = [&] { f.Files.ReadError = std::make_error_code(std::errc::permission_denied); };
  ASSERT_EQ(f.Run(), 0);
  ASSERT_EQ(f.Backend.KeyScreens.size(), 3u);
  bool reason_shown = false;
  for (int row = 0; row < 25; ++row)
    reason_shown |= f.Backend.KeyScreens[1].RowText(row).find("Permission denied") != std::string::npos;
  EXPECT_TRUE(reason_shown);
  EXPECT_EQ(ProgramFixture::Text(f.Backend.KeyScreens[2], 26, 13, 28), "(C)reate List or ESC to Quit");
}

TEST(ProgramRun, AnUnreadableWorksheetEndsTheRunAndTheListStaysAsItWas) {
  ProgramFixture f;
  f.AddWorksheet("A.WK1", "a");
  // No ESC is queued, because the exception has to end the run.
  f.Backend.PushKeys(
      "c"
      "uc");
  std::string before;
  f.Backend.before_read = [&](int reads) {
    if (reads == 1) {
      before = f.ListFile();
      // The file keeps its place in the directory but is now empty, so the complete update still
      // finds it and then fails on its contents.
      f.Dir.WriteFile("A.WK1", "");
    }
  };
  // A try block and not EXPECT_THROW, because the error's Code is checked too. FAIL returns from
  // the test, so if nothing is thrown the comparison after the block is not reached.
  try {
    f.Run();
    FAIL() << "the run went on";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.Code, 100);
  }
  EXPECT_EQ(f.ListFile(), before);
}

TEST(ProgramRun, PrintSendsTheLoadedCatalogueToThePrinter) {
  ProgramFixture f;
  f.AddWorksheet("A.WK1", "a");
  f.Backend.PushKeys(
      "c"
      "p");
  f.Backend.PushKey(kEsc);
  ASSERT_EQ(f.Run(), 0);
  ASSERT_EQ(f.Printer.Jobs.size(), 1u);
  EXPECT_NE(f.Printer.Jobs[0].find(" A        a"), std::string::npos);
  // The expected text stops at BYTES: so that the size of the worksheet file does not matter here.
  EXPECT_NE(f.Printer.Jobs[0].find("FILES:   1 BYTES:"), std::string::npos);
}

TEST(ProgramRun, APasteIsNotTheAnyKeyANoticeWaitsFor) {
  ProgramFixture f;
  f.AddWorksheet("A.WK1", "a");
  f.Dir.WriteFile("List123.Txt", "kept as it is\r\n");
  f.Files.ReadError = std::make_error_code(std::errc::permission_denied);
  // The paste takes up a read of its own, and screen 1 still shows the notice after it. Only the
  // typed x goes on to the prompt.
  f.Backend.PushPaste("x");
  f.Backend.PushKeys("x");  // the notice
  f.Backend.PushKey(kEsc);  // the list-not-found prompt
  ASSERT_EQ(f.Run(), 0);
  ASSERT_EQ(f.Backend.KeyScreens.size(), 3u);
  EXPECT_TRUE(Shows(f.Backend.KeyScreens[1], " List Not Read "));
  EXPECT_TRUE(Shows(f.Backend.KeyScreens[2], "Worksheet List Not Found in Above Directory!"));
}

TEST(ProgramRun, AListThatIsThereButCannotBeReadIsReportedBeforeTheOfferToBuildIt) {
  ProgramFixture f;
  f.AddWorksheet("A.WK1", "a");
  f.Dir.WriteFile("List123.Txt", "kept as it is\r\n");
  // The file is there, so the run has to tell a list that cannot be read from one that does not
  // exist, although both lead to the same offer in the end.
  f.Files.ReadError = std::make_error_code(std::errc::permission_denied);
  f.Backend.PushKeys("x");  // the notice
  f.Backend.PushKey(kEsc);  // the list-not-found prompt
  ASSERT_EQ(f.Run(), 0);
  ASSERT_EQ(f.Backend.KeyScreens.size(), 2u);
  EXPECT_TRUE(Shows(f.Backend.KeyScreens[0], " List Not Read "));
  EXPECT_TRUE(Shows(f.Backend.KeyScreens[0], "Reason: Permission denied"));
  EXPECT_TRUE(Shows(f.Backend.KeyScreens[1], "Worksheet List Not Found in Above Directory!"));
  EXPECT_EQ(f.ListFile(), "kept as it is\r\n");
}

TEST(ProgramRun, AnIncrementalUpdateNeverReplacesAListItCouldNotRead) {
  ProgramFixture f;
  f.AddWorksheet("A.WK1", "a");
  f.Backend.PushKeys(
      "c"
      "ui"
      "x");                 // build, update, the notice
  f.Backend.PushKey(kEsc);  // the list-not-found prompt
  std::string before;
  f.Backend.before_read = [&](int reads) {
    if (reads != 1) return;
    before = f.ListFile();
    // The new worksheet gives the update something to add. Without it, an update carried out in
    // spite of the error could write the same bytes and go unnoticed.
    f.AddWorksheet("NEW.WK1", "new");
    f.Files.ReadError = std::make_error_code(std::errc::io_error);
  };
  ASSERT_EQ(f.Run(), 0);
  EXPECT_EQ(f.Backend.KeysLeft(), 0u);
  EXPECT_EQ(f.ListFile(), before);
  const CellGrid& notice = f.Backend.KeyScreens[3];
  EXPECT_TRUE(Shows(notice, " List Not Read "));
  EXPECT_TRUE(Shows(notice, "Reason: Input/output error"));
  EXPECT_TRUE(Shows(notice, "No update was made: the list is left as it was."));
}

TEST(ProgramRun, AFifoInTheListsPlaceIsReportedWithoutWaiting) {
  ProgramFixture f;
  f.AddWorksheet("A.WK1", "a");
  // Opening a FIFO for reading normally blocks until a writer opens it, and no writer comes here,
  // so a plain open of the list would hang.
  const testing::Fifo fifo(f.Dir / "List123.Txt");
  f.Backend.PushKeys("x");
  f.Backend.PushKey(kEsc);
  // The ASSERT inside the lambda returns from the lambda only and the test goes on, hence the
  // check for an empty KeyScreens before index 0 is used.
  EXPECT_TRUE(testing::ReturnsAtOnce([&] { ASSERT_EQ(f.Run(), 0); }));
  ASSERT_FALSE(f.Backend.KeyScreens.empty());
  EXPECT_TRUE(Shows(f.Backend.KeyScreens[0], "Reason: not a regular file"));
}

TEST(ProgramRun, ADirectoryRemovedDuringTheRunIsReportedAndEndsIt) {
  ProgramFixture f;
  f.AddWorksheet("A.WK1", "a");
  f.Backend.PushKeys(
      "c"
      "uc"
      "x");
  // The directory goes after the list is built and before u is read, so the update is what finds
  // it missing. No key is queued after x: closing the notice has to end the run.
  f.Backend.before_read = [&](int reads) {
    if (reads == 1) std::filesystem::remove_all(f.Dir.path());
  };
  ASSERT_EQ(f.Run(), 0);
  EXPECT_EQ(f.Backend.KeysLeft(), 0u);
  const CellGrid& notice = f.Backend.KeyScreens.back();
  EXPECT_TRUE(Shows(notice, " Directory Not Read "));
  EXPECT_TRUE(Shows(notice, "Reason: No such file or directory"));
  EXPECT_EQ(f.Text(0, 0, 8), "Thanks F");
}

}  // namespace
}  // namespace kaldrex
