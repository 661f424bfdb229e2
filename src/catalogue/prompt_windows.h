#pragma once
// The small framed windows through which the run greets the user, asks for the
// update type or for a first list, shows that an update is working, and
// reports a directory without worksheets.

#include "catalogue/run_state.h"
#include "platform/directory_service.h"
#include "screen/screen.h"

namespace kaldrex {

void ShowSplash(Screen& screen);
// Sets UpdateMode to 1 (I) or 2 (C); no other way out.
void AskUpdateType(Screen& screen, RunState& state);
// Blanks the current window, then opens the notice and leaves it open.
void OpenUpdatingNotice(Screen& screen);
void CloseUpdatingNotice(Screen& screen);
// C: Command 67, UpdateModeChosen, UpdateMode 2. ESC: Command 27.
void AskCreateList(Screen& screen, DirectoryService& directories, RunState& state);
// Returns on ESC with Command 27.
void ReportNoWorksheets(Screen& screen, RunState& state);

// A key read as the prompts read them: upper-cased a-z; an extended key's 0
// and its scan code come as two keys.
int ReadPromptKey(Console& console);

// The current directory's text as the catalogue shows it: its first 40 characters.
std::string CurrentDirectoryText(DirectoryService& directories);

}  // namespace kaldrex
