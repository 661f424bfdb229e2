#pragma once
// The small framed windows through which the run greets the user, asks for the
// update type or for a first list, shows that an update is working, and
// reports a directory without worksheets.

#include <cstddef>
#include <string>
#include <string_view>

#include "app/run_state.h"
#include "screen/screen.h"

namespace kaldrex {

void ShowSplash(Screen& screen);
// I or C; no other way out.
UpdateMode AskUpdateType(Screen& screen);
// Blanks the current window, then opens the notice and leaves it open.
void OpenUpdatingNotice(Screen& screen);
void CloseUpdatingNotice(Screen& screen);
// Adds to the updating notice that another update is awaited.
void ShowUpdateWaiting(Screen& screen);
// Shows in the updating notice, on its last row, how far the reading has got
// ("12,345 of 100,000"), leaving the cursor where it was.
void ShowUpdateProgress(Screen& screen, std::size_t done, std::size_t total);
// The answer to "Worksheet List Not Found": C or ESC.
enum class FirstListAnswer {
  kCreate,  // a complete update, without asking for its type
  kQuit,
};

// Shows catalogue_dir; no other way out.
FirstListAnswer AskCreateList(Screen& screen, std::string_view catalogue_dir);
// Shows catalogue_dir and returns on ESC.
void ReportNoWorksheets(Screen& screen, std::string_view catalogue_dir);

}  // namespace kaldrex
