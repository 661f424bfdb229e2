#include "app/update_steps.h"

#include <utility>
#include <vector>

#include "catalogue/directory_scan.h"
#include "catalogue/list_file.h"
#include "catalogue/maintenance.h"
#include "app/prompt_windows.h"
#include "catalogue/description_extraction.h"

namespace kaldrex {

std::string CurrentDirectoryText(DirectoryService& directories) {
  return directories.CurrentDirectory().substr(0, kDirectoryTextLength);
}

ScanOutcome ScanForUpdate(RunState& state, Services& services) {
  // A list that cannot be read is an empty stored catalogue: every
  // description is then taken from the worksheets.
  if (state.Mode == UpdateMode::kIncremental) state.StoredTable = ReadListFile(services.Files);
  state.ScanTable.clear();
  state.CatalogueDir = CurrentDirectoryText(services.Directories);
  ScanWorksheets(services.Directories, services.Dates, kWorksheetPattern, state.ScanTable, state.TodayText);
  return {state.ScanTable.size(), {}};
}

UpdateSummary FinishUpdate(RunState& state, Services& services) {
  UpdateSummary summary;
  if (state.Mode == UpdateMode::kIncremental) {
    summary.Dropped = CarryOverDescriptions(std::move(state.StoredTable), state.ScanTable);
    // Merged into the scan now (its descriptions moved over): nothing reads it
    // again, so its memory goes back at once.
    std::vector<WorksheetEntry>().swap(state.StoredTable);
  }
  summary.Read = ExtractDescriptions(services.Files, state.ScanTable);
  summary.Worksheets = state.ScanTable.size();
  summary.Kept = summary.Worksheets - summary.Read;
  if (!state.ScanTable.empty()) {
    state.UpdateModeChosen = false;
    StripExtensions(state.ScanTable);
    SortEntries(state.ScanTable);
    summary.WriteError = WriteListFile(services.Files, state.ScanTable, state.CatalogueDir, state.TodayText);
  }
  return summary;
}

}  // namespace kaldrex
