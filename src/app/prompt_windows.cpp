/*
 * Draws the run's small windows and turns key waits into answers. The asking functions open a
 * window, loop on ReadPromptKey until a key they accept arrives, and close the window before
 * returning. The updating notice is split over several calls instead: its window stays open after
 * OpenUpdatingNotice, the waiting and progress texts go into whatever window is current, and
 * CloseUpdatingNotice closes without naming a window, so nothing else may be left open in between.
 */
#include "app/prompt_windows.h"

#include <string>
#include <vector>

#include "platform/console_backend.h"
#include "screen/key_help.h"
#include "screen/popup_colours.h"
#include "text/ascii.h"
#include "text/grouped_digits.h"

namespace kaldrex {

namespace {

constexpr char kRuleCharacter = '\xC4';

void OpenPrompt(Screen& screen, int x1, int y1, int x2, int y2, std::string_view title) {
  screen.Windows.OpenWindow(x1, y1, x2, y2, kPopupText, kPopupBackground, kPopupFrame);
  screen.Windows.WindowTitle(title);
  screen.Console.ClearTextWindow();
}

void WriteAt(Console& console, int x, int y, std::string_view text) {
  console.MoveCursor(x, y);
  console.Write(text);
}

void WriteRule(Console& console, int x, int y, int length) {
  console.MoveCursor(x, y);
  // Where plain char is signed the constant is negative; the cast makes it 196 everywhere.
  for (int i = 0; i < length; ++i) console.WriteChar(static_cast<std::uint8_t>(kRuleCharacter));
}

// The prompts about the catalogued directory: its name over a rule, and
// what is wrong with it.
void OpenDirectoryPrompt(Screen& screen, int x1, int x2, std::string_view catalogue_dir, int rule_length,
                         int message_row, std::string_view message) {
  OpenPrompt(screen, x1, 7, x2, 17, " KALDREX ");
  WriteAt(screen.Console, 3, 2, catalogue_dir);
  WriteRule(screen.Console, 3, 3, rule_length);
  WriteAt(screen.Console, 3, message_row, message);
}

// The keys of each prompt, for its help window.
const std::vector<std::string> kUpdateTypeKeys{
    "I        an incremental update: stored descriptions stay,",
    "         new worksheets are read",
    "C        a complete update: every description read afresh",
};
const std::vector<std::string> kCreateListKeys{
    "C        create the list: a complete update",
    "ESC      quit",
};
const std::vector<std::string> kNoWorksheetsKeys{
    "ESC      quit",
};

// Returns the next key that is not a help key, in upper case, so callers compare with 'C'
// whichever case was typed. Help is shown from here and the wait then starts again.
int ReadPromptKey(Screen& screen, const std::vector<std::string>& keys) {
  for (;;) {
    const int key = screen.Console.WaitKey();
    // The prompts take no text: ? is free for the help, as F1 is.
    if (key == '?') {
      ShowKeyHelp(screen, keys);
      continue;
    }
    // A 0 comes before a scan code, which takes a second wait; left unread, it would pass for the
    // next key.
    if (key != 0) return AsciiUpperCase(key);
    // An extended key: its 0 is taken by no prompt, its scan code may be.
    const int scan_code = screen.Console.WaitKey();
    if (scan_code != scan::kF1) return AsciiUpperCase(scan_code);
    ShowKeyHelp(screen, keys);
  }
}

}  // namespace

void ShowSplash(Screen& screen) {
  OpenPrompt(screen, 20, 9, 60, 13, " KALDREX ");
  WriteAt(screen.Console, 11, 2,
          "\xFAT\xFAO\xFAR\xFAV\xFA"
          "E\xFAL\xFAI\xFAN\xFA"
          "E\xFA");
  screen.Console.Pause(500);
  screen.Windows.CloseWindow();
}

UpdateMode AskUpdateType(Screen& screen) {
  OpenPrompt(screen, 20, 7, 60, 17, " VORDA ");
  WriteAt(screen.Console, 3, 3, "Select Type of Update Desired.....");
  WriteAt(screen.Console, 12, 5, "(I)ncremental");
  WriteAt(screen.Console, 12, 6, "(C)omplete");
  for (;;) {
    const int key = ReadPromptKey(screen, kUpdateTypeKeys);
    if (key == 'I' || key == 'C') {
      screen.Windows.CloseWindow();
      return key == 'I' ? UpdateMode::kIncremental : UpdateMode::kComplete;
    }
  }
}

void OpenUpdatingNotice(Screen& screen) {
  // Has to come before OpenPrompt: after it, the same call would clear the notice's own window.
  screen.Console.ClearTextWindow();
  OpenPrompt(screen, 20, 7, 60, 13, " KALDREX ");
  WriteAt(screen.Console, 5, 3, "Updating Directory Now.......");
  // The update that follows may take a while without waiting for anything:
  // show the notice now.
  screen.Console.Present();
}

void CloseUpdatingNotice(Screen& screen) { screen.Windows.CloseWindow(); }

void ShowUpdateWaiting(Screen& screen) {
  WriteAt(screen.Console, 5, 4, "Waiting for another update...");
  screen.Console.Present();
}

void ShowUpdateProgress(Screen& screen, std::size_t done, std::size_t total) {
  Console& console = screen.Console;
  const int column = console.CursorColumn();
  const int row = console.CursorRow();
  // Nothing blanks the text before it, so a shorter one would leave old digits behind: total
  // should stay the same and done should not fall.
  WriteAt(console, 5, 5, GroupedDigits(done) + " of " + GroupedDigits(total));
  console.MoveCursor(column, row);
  console.Present();
}

FirstListAnswer AskCreateList(Screen& screen, std::string_view catalogue_dir) {
  // Columns 15 to 65 leave 49 inside the frame; the rule of 45 from column 3 ends at 47, so both
  // sides keep a margin of two.
  OpenDirectoryPrompt(screen, 15, 65, catalogue_dir, 45, 5, "Worksheet List Not Found in Above Directory!");
  WriteAt(screen.Console, 12, 7, "(C)reate List or ESC to Quit");
  for (;;) {
    const int key = ReadPromptKey(screen, kCreateListKeys);
    if (key == 'C' || key == kEscape) {
      screen.Windows.CloseWindow();
      return key == 'C' ? FirstListAnswer::kCreate : FirstListAnswer::kQuit;
    }
  }
}

void ReportNoWorksheets(Screen& screen, std::string_view catalogue_dir) {
  OpenDirectoryPrompt(screen, 11, 69, catalogue_dir, 52, 4, "ERROR - No Worksheet Files Found In Above Directory!");
  WriteAt(screen.Console, 24, 7, "ESC to Quit");
  // The body is empty because ReadPromptKey does the waiting; other keys change nothing.
  while (ReadPromptKey(screen, kNoWorksheetsKeys) != kEscape) {
  }
  screen.Windows.CloseWindow();
}

}  // namespace kaldrex
