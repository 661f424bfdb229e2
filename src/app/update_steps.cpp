#include "app/update_steps.h"

#include <utility>
#include <vector>

#include "catalogue/directory_scan.h"
#include "catalogue/list_file.h"
#include "catalogue/maintenance.h"
#include "catalogue/description_extraction.h"

namespace kaldrex {

std::string CurrentDirectoryText(DirectoryService& directories) {
  // A current directory that cannot be named shows as nothing; the scan of
  // "." that follows reports the directory itself.
  return directories.CurrentDirectory().Path.substr(0, kDirectoryTextLength);
}

ScanOutcome ScanForUpdate(RunState& state, Services& services) {
  // A list that cannot be read is an empty stored catalogue: every
  // description is then taken from the worksheets.
  if (state.Mode == UpdateMode::kIncremental) state.StoredTable = ReadListFile(services.Files).Entries;
  state.CatalogueDir = CurrentDirectoryText(services.Directories);
  ScanResult scan = ScanWorksheets(services.Directories, services.Dates, kWorksheetPattern);
  state.ScanTable = std::move(scan.Table);
  state.TodayText = std::move(scan.TodayText);
  return {state.ScanTable.size(), scan.Error};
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
