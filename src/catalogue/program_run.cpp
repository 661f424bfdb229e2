/*
 * Runs the program from splash screen to farewell line. RunProgram browses first, then loops on
 * state.Command: an update or create command goes through RunUpdateCycle, and anything else ends
 * the run. RunUpdateCycle scans, finishes the update and browses again, which leaves the next
 * command in the same RunState. When the browse finds no list, AskCreateList replaces the command
 * with create or quit.
 */
#include "catalogue/program_run.h"

#include <string>

#include "browser/browse_screen.h"
#include "catalogue/list_file.h"
#include "catalogue/prompt_windows.h"
#include "catalogue/update_steps.h"
#include "screen/notice.h"

namespace kaldrex {

namespace {

void BrowseCatalogue(Screen& screen, Services& services, RunState& state) {
  Browse(screen, services.files, services.printer, state.Browse, state.ListMissing, state.Command);
}

void ReportListNotWritten(Screen& screen, const RunState& state, const std::error_code& error) {
  ShowNotice(screen, " List Not Written ",
             {std::string(kListFileName) + " could not be written in", state.CatalogueDir, "Reason: " + error.message(),
              "A list file written before is left as it was."});
}

// The browse hands back no reason for a missing list, so the file is read once more just for its
// error. If that read succeeds, the reason shown is "unknown".
void ReportListUnreadable(Screen& screen, Services& services, const RunState& state) {
  const std::error_code error = services.files.ReadWholeFile(std::string(kListFileName)).error;
  ShowNotice(screen, " List Not Found ",
             {std::string(kListFileName) + " could not be opened after the update in", state.CatalogueDir,
              "Reason: " + (error ? error.message() : std::string("unknown"))});
}

}  // namespace

void ClearWholeScreen(Video& video) {
  const std::string blanks(kScreenColumns, ' ');
  for (int row = 0; row < kScreenRows; ++row) video.PutString(0, row, 7, blanks);
}

void RunUpdateCycle(Screen& screen, Services& services, RunState& state) {
  if (!state.UpdateModeChosen) AskUpdateType(screen, state);
  OpenUpdatingNotice(screen);
  UpdateSummary summary;
  // ReportNoWorksheets sets Command to quit, so FinishUpdate is skipped when the scan returns 0.
  if (ScanForUpdate(state, services) == 0) ReportNoWorksheets(screen, state);
  if (state.Command != kCommandQuit) summary = FinishUpdate(state, services);
  // Comes before the quit test because the notice is open on that path too.
  CloseUpdatingNotice(screen);
  if (state.Command == kCommandQuit) return;

  if (summary.write_error) ReportListNotWritten(screen, state, summary.write_error);
  // Each browse opens its own window: close the one this cycle started from,
  // so the stack stays one deep however many updates run.
  screen.windows.CloseWindow();
  BrowseCatalogue(screen, services, state);
  if (state.ListMissing > 0) {
    // Nothing to browse (the list could not be written or read): say why and
    // ask again, rather than going round the loop without reading a key.
    if (!summary.write_error) ReportListUnreadable(screen, services, state);
    // C leaves create in Command for another cycle in RunProgram, ESC leaves quit.
    AskCreateList(screen, services.directories, state);
  }
}

// state.StartDir must be set by the caller: it is only read here, at exit.
int RunProgram(Screen& screen, Services& services, RunState& state) {
  state.CatalogueDir = CurrentDirectoryText(services.directories);
  screen.video.HideCursor();
  state.UpdateModeChosen = false;
  state.QuitRequested = false;
  state.ListMissing = 0;
  screen.windows.InitWindows(14, 0);
  screen.console.ClearTextWindow();
  ShowSplash(screen);
  BrowseCatalogue(screen, services, state);
  if (state.ListMissing > 0) AskCreateList(screen, services.directories, state);

  while (!state.QuitRequested) {
    if (state.Command == kCommandUpdate || state.Command == kCommandCreate) {
      RunUpdateCycle(screen, services, state);
    } else {
      state.QuitRequested = true;  // ESC; no other command is left here
    }
  }

  screen.video.RestoreCursor();
  screen.windows.CloseWindow();
  ClearWholeScreen(screen.video);
  // CatalogueDir would not do for going back: it is cut to 40 characters, so a longer path would
  // lose its end.
  services.directories.ChangeDirectory(state.StartDir);
  ClearWholeScreen(screen.video);
  screen.console.MoveCursor(1, 1);
  screen.console.WriteLine(kFarewellLine);
  screen.console.Present();
  return 0;
}

}  // namespace kaldrex
