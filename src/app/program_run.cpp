#include "app/program_run.h"

#include <functional>
#include <string>
#include <utility>

#include "app/catalogue_directory.h"
#include "app/notice_progress.h"
#include "app/prompt_windows.h"
#include "app/run_state.h"
#include "app/update_steps.h"
#include "browser/browse_screen.h"
#include "catalogue/catalogue_files.h"
#include "catalogue/list_file.h"
#include "catalogue/name_map.h"
#include "screen/notice.h"
#include "screen/popup_colours.h"

namespace kaldrex {

namespace {

void BrowseCatalogue(Screen& screen, Services& services, RunState& state) {
  const BrowseResult result = Browse(screen, services.Files, services.Printer, state.Browse);
  state.NextCommand = result.NextCommand;
  state.ListMissing = result.ListMissing();
  state.ListError = result.ListError;
}

void ReportNotWritten(Screen& screen, const RunState& state, const UpdateSummary& summary) {
  switch (summary.WriteStop) {
    case CatalogueWriteStop::kNone:
      return;
    case CatalogueWriteStop::kNamesFile:
      ShowNotice(screen, " Names Not Written ",
                 {std::string(kNameMapFileName) + " could not be written in", state.CatalogueDir,
                  "Reason: " + summary.WriteError.message(), std::string(kListFileName) + " is left as it was."});
      return;
    case CatalogueWriteStop::kListFile:
      ShowNotice(screen, " List Not Written ",
                 {std::string(kListFileName) + " could not be written in", state.CatalogueDir,
                  "Reason: " + summary.WriteError.message(), "A list file written before is left as it was."});
      return;
    case CatalogueWriteStop::kListChanged:
      ShowNotice(screen, " List Changed ",
                 {std::string(kListFileName) + " in", state.CatalogueDir, "was changed while the update ran.",
                  "Nothing was written: the changed list is kept."});
      return;
  }
}

void ReportAnotherUpdate(Screen& screen, const CatalogueDirectory& where) {
  ShowNotice(screen, " Update Not Made ",
             {"Another update of", where.Printable, "is running.", "Nothing was written."});
}

void ReportListUnreadable(Screen& screen, const RunState& state) {
  ShowNotice(screen, " List Not Found ",
             {std::string(kListFileName) + " could not be opened after the update in", state.CatalogueDir,
              "Reason: " + state.ListError.message()});
}

// A list or names file that is there but cannot be read is not a missing
// one: say why before anything offers to build it anew.
void ReportNotRead(Screen& screen, std::string_view title, std::string_view file_name, const std::string& catalogue_dir,
                   const std::error_code& error, std::string_view outcome) {
  ShowNotice(screen, title,
             {std::string(file_name) + " could not be read in", catalogue_dir, "Reason: " + error.message(),
              std::string(outcome)});
}

void ReportListNotRead(Screen& screen, const std::string& catalogue_dir, const std::error_code& error,
                       std::string_view outcome) {
  ReportNotRead(screen, " List Not Read ", kListFileName, catalogue_dir, error, outcome);
}

// Runs work, a part of an update that reads no keys, with Ctrl-C stopping
// it. A stop that unwound it, or one asked for once its files were being
// written (it then went to its end), ends the run as Ctrl-C at a key does.
void StopOnBreak(Screen& screen, CancelToken& cancel, const std::function<void()>& work) {
  try {
    const BreakTarget breaks(screen.Console, cancel);
    work();
  } catch (const Cancelled&) {
    // Unwound: nothing of the update was written, and its temporaries are gone.
  }
  if (cancel.Requested()) screen.Console.Break();
}

bool ListIsThere(const RunState& state) { return state.ListError != std::errc::no_such_file_or_directory; }

// The prompt names state.CatalogueDir, which the caller has just looked up.
void AskForFirstList(Screen& screen, RunState& state) {
  if (AskCreateList(screen, state.CatalogueDir) == FirstListAnswer::kQuit) {
    state.NextCommand = Command::kQuit;
    return;
  }
  state.NextCommand = Command::kUpdate;
  state.UpdateModeChosen = true;
  state.Mode = UpdateMode::kComplete;
}

}  // namespace

void ClearWholeScreen(Video& video) {
  const std::string blanks(kScreenColumns, ' ');
  for (int row = 0; row < video.Rows(); ++row) video.PutString(0, row, 7, blanks);
}

void RunUpdateCycle(Screen& screen, Services& services, RunState& state) {
  if (!state.UpdateModeChosen) state.Mode = AskUpdateType(screen);
  OpenUpdatingNotice(screen);
  NoticeProgress progress(screen, state.Clock);
  UpdateSummary summary;
  bool updated = false;
  UpdateLock lock;
  CatalogueDirectory where;
  PendingUpdate pending;
  StopOnBreak(screen, state.Cancel, [&] {
    // Held to the end of the write; no lock at all is no reason to stop.
    lock = LockForUpdate(
        services.Files, state.UpdateLockPatience, [&screen] { ShowUpdateWaiting(screen); }, &state.Cancel);
    // Looked up once: the list's text, the notices and the scan name the same directory.
    where = LocateCatalogue(services.Directories, state.NamedDir);
    if (lock.State == UpdateLockState::kBusy) return;
    if (!where.Error) state.CatalogueDir = where.Text;
    pending = ScanForUpdate(state, services, where, &state.Cancel);
  });
  const bool busy = lock.State == UpdateLockState::kBusy;
  const ScanOutcome scan = pending.Outcome;
  // Nothing to write: no other update waits while a notice below waits for a key.
  if (scan.ListError || scan.NamesError || scan.ScanError || scan.Found == 0) lock.Lock.reset();
  if (busy) {
    // Another update is writing: nothing of this one may be.
  } else if (scan.ListError) {
    ReportListNotRead(screen, state.CatalogueDir, scan.ListError, "No update was made: the list is left as it was.");
  } else if (scan.NamesError) {
    ReportNotRead(screen, " Names Not Read ", kNameMapFileName, state.CatalogueDir, scan.NamesError,
                  "No update was made; a complete update (C) rebuilds it.");
  } else if (scan.ScanError) {
    // Nothing to catalogue that can be trusted: say why and end the run, the
    // list file untouched, as for a directory without worksheets.
    ShowNotice(screen, " Directory Not Read ",
               {"This directory could not be read:", state.CatalogueDir, "Reason: " + scan.ScanError.message(),
                "The list file is left as it was."});
    state.NextCommand = Command::kQuit;
  } else if (scan.Found == 0) {
    ReportNoWorksheets(screen, state.CatalogueDir);
    state.NextCommand = Command::kQuit;
  } else {
    StopOnBreak(screen, state.Cancel,
                [&] { summary = FinishUpdate(std::move(pending), services, &progress, &state.Cancel); });
    updated = true;
    state.UpdateModeChosen = false;  // the mode the first-list prompt chose is used up
  }
  lock.Lock.reset();  // written: nothing below may keep another update waiting
  CloseUpdatingNotice(screen);
  if (state.NextCommand == Command::kQuit) return;

  if (busy) ReportAnotherUpdate(screen, where);
  ReportNotWritten(screen, state, summary);
  // Each browse opens its own window: close the one this cycle started from,
  // so the stack stays one deep however many updates run.
  screen.Windows.CloseWindow();
  BrowseCatalogue(screen, services, state);
  if (state.ListMissing) {
    // Nothing to browse (the list could not be written or read): say why and
    // ask again, rather than going round the loop without reading a key.
    // (Without an update, the reason was shown already.)
    if (updated && summary.WriteStop == CatalogueWriteStop::kNone) ReportListUnreadable(screen, state);
    state.CatalogueDir = where.Text;
    AskForFirstList(screen, state);
  }
}

int RunProgram(Screen& screen, Services& services, RunState& state) {
  // A directory that cannot be named shows as nothing; an update's scan reports it.
  state.CatalogueDir = LocateCatalogue(services.Directories, state.NamedDir).Text;
  screen.Video.HideCursor();
  state.UpdateModeChosen = false;
  state.QuitRequested = false;
  state.ListMissing = false;
  screen.Windows.InitWindows(kPopupText, kPopupBackground);
  screen.Console.ClearTextWindow();
  ShowSplash(screen);
  BrowseCatalogue(screen, services, state);
  if (state.ListMissing) {
    if (ListIsThere(state))
      ReportListNotRead(screen, state.CatalogueDir, state.ListError, "A complete update (C) builds it anew.");
    AskForFirstList(screen, state);
  }

  while (!state.QuitRequested) {
    if (state.NextCommand == Command::kUpdate) {
      RunUpdateCycle(screen, services, state);
    } else {
      state.QuitRequested = true;  // ESC; no other command is left here
    }
  }

  screen.Video.RestoreCursor();
  screen.Windows.CloseWindow();
  // Going back is a courtesy to the caller: the process ends next and a
  // failure (the start-up directory removed meanwhile) changes nothing it did.
  (void)services.Directories.ChangeDirectory(state.StartDir);
  ClearWholeScreen(screen.Video);
  screen.Console.MoveCursor(1, 1);
  screen.Console.WriteLine(kFarewellLine);
  screen.Console.Present();
  return 0;
}

}  // namespace kaldrex
