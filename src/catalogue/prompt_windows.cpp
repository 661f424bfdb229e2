/*
 * Draws the run's prompts and turns key presses into values in RunState. Each prompt opens its
 * window through OpenPrompt, writes its text at fixed positions and closes the window before
 * returning. The updating notice is the exception: it stays open until CloseUpdatingNotice, so a
 * prompt shown meanwhile must close its own window first. Questions ignore unknown keys and loop
 * until an accepted one sets the answer.
 */
#include "catalogue/prompt_windows.h"

#include <string>

namespace kaldrex {

namespace {

constexpr int kPromptText = 14, kPromptBackground = 0, kPromptFrame = 4;
constexpr char kRuleCharacter = '\xC4';

void OpenPrompt(Screen& screen, int x1, int y1, int x2, int y2, std::string_view title) {
  screen.windows.OpenWindow(x1, y1, x2, y2, kPromptText, kPromptBackground, kPromptFrame);
  screen.windows.WindowTitle(title);
  screen.console.ClearTextWindow();
}

void WriteAt(Console& console, int x, int y, std::string_view text) {
  console.MoveCursor(x, y);
  console.Write(text);
}

void WriteRule(Console& console, int x, int y, int length) {
  console.MoveCursor(x, y);
  // The cast gives 0xC4 as 196 even where char is signed and holds it as -60.
  for (int i = 0; i < length; ++i) console.WriteChar(static_cast<std::uint8_t>(kRuleCharacter));
}

}  // namespace

int ReadPromptKey(Console& console) {
  const int key = console.WaitKey();
  // 'c' (99) becomes 99 - 97 + 65 = 67, so callers test capitals only; other keys, such as ESC
  // (27), pass unchanged.
  return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
}

std::string CurrentDirectoryText(DirectoryService& directories) {
  return directories.CurrentDirectory().substr(0, kDirectoryTextLength);
}

void ShowSplash(Screen& screen) {
  OpenPrompt(screen, 20, 9, 60, 13, " KALDREX ");
  // The literal is split before each E because E is a hex digit: "\xFAE" would be read as one
  // escape, too large for a char.
  WriteAt(screen.console, 11, 2, "\xFAT\xFAO\xFAR\xFAV\xFA" "E\xFAL\xFAI\xFAN\xFA" "E\xFA");
  screen.console.Pause(500);
  screen.windows.CloseWindow();
}

void AskUpdateType(Screen& screen, RunState& state) {
  OpenPrompt(screen, 20, 7, 60, 17, " VORDA ");
  WriteAt(screen.console, 3, 3, "Select Type of Update Desired.....");
  WriteAt(screen.console, 12, 5, "(I)ncremental");
  WriteAt(screen.console, 12, 6, "(C)omplete");
  // Cleared first, as a mode left from an earlier update would end the loop before a key is read.
  state.UpdateMode = 0;
  while (state.UpdateMode <= 0) {
    const int key = ReadPromptKey(screen.console);
    if (key == 'I') state.UpdateMode = kUpdateIncremental;
    if (key == 'C') state.UpdateMode = kUpdateComplete;
  }
  screen.windows.CloseWindow();
}

void OpenUpdatingNotice(Screen& screen) {
  // Must come before OpenPrompt, after which the notice is the current window.
  screen.console.ClearTextWindow();
  OpenPrompt(screen, 20, 7, 60, 13, " KALDREX ");
  WriteAt(screen.console, 5, 3, "Updating Directory Now.......");
  // The update that follows may take a while without waiting for anything:
  // show the notice now.
  screen.console.Present();
}

void CloseUpdatingNotice(Screen& screen) { screen.windows.CloseWindow(); }

void AskCreateList(Screen& screen, DirectoryService& directories, RunState& state) {
  OpenPrompt(screen, 15, 7, 65, 17, " KALDREX ");
  state.CatalogueDir = CurrentDirectoryText(directories);
  WriteAt(screen.console, 3, 2, state.CatalogueDir);
  WriteRule(screen.console, 3, 3, 45);
  WriteAt(screen.console, 3, 5, "Worksheet List Not Found in Above Directory!");
  WriteAt(screen.console, 12, 7, "(C)reate List or ESC to Quit");
  // The loop runs only while Command is not positive, so the old command has to go first.
  state.Command = kCommandNone;
  while (state.Command <= 0) {
    const int key = ReadPromptKey(screen.console);
    if (key == 'C') {
      state.Command = kCommandCreate;
      // With the type fixed here, RunUpdateCycle skips AskUpdateType.
      state.UpdateModeChosen = true;
      state.UpdateMode = kUpdateComplete;
    } else if (key == 27) {
      state.Command = kCommandQuit;
    }
  }
  screen.windows.CloseWindow();
}

void ReportNoWorksheets(Screen& screen, RunState& state) {
  OpenPrompt(screen, 11, 7, 69, 17, " KALDREX ");
  WriteAt(screen.console, 3, 2, state.CatalogueDir);
  WriteRule(screen.console, 3, 3, 52);
  WriteAt(screen.console, 3, 4, "ERROR - No Worksheet Files Found In Above Directory!");
  WriteAt(screen.console, 24, 7, "ESC to Quit");
  state.Command = kCommandNone;
  while (ReadPromptKey(screen.console) != 27) {
  }
  // RunUpdateCycle checks this to return without browsing, and RunProgram then leaves its loop.
  state.Command = kCommandQuit;
  screen.windows.CloseWindow();
}

}  // namespace kaldrex
