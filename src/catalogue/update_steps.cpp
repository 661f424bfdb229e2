/*
 * An update is two calls sharing RunState: ScanForUpdate fills ScanTable, then FinishUpdate
 * completes and writes it. UpdateMode must not change between them, as the list read by the first
 * is merged by the second.
 */
#include "catalogue/update_steps.h"

#include <utility>
#include <vector>

#include "catalogue/directory_scan.h"
#include "catalogue/list_file.h"
#include "catalogue/maintenance.h"
#include "catalogue/prompt_windows.h"
#include "worksheet/description_extraction.h"

namespace kaldrex {

std::size_t ScanForUpdate(RunState& state, Services& services) {
  if (state.UpdateMode == kUpdateIncremental) state.StoredTable = ReadListFile(services.files);
  state.ScanTable.clear();
  state.CatalogueDir = CurrentDirectoryText(services.directories);
  ScanWorksheets(services.directories, services.dates, "*.Wk1", state.ScanTable, state.TodayText);
  return state.ScanTable.size();
}

UpdateSummary FinishUpdate(RunState& state, Services& services) {
  UpdateSummary summary;
  if (state.UpdateMode == kUpdateIncremental) {
    summary.dropped = CarryOverDescriptions(std::move(state.StoredTable), state.ScanTable);
    // Merged into the scan now (its descriptions moved over): nothing reads it
    // again, so its memory goes back at once.
    std::vector<WorksheetEntry>().swap(state.StoredTable);
  }
  summary.read = ExtractDescriptions(services.files, state.ScanTable);
  summary.worksheets = state.ScanTable.size();
  // Ten worksheets with three read give seven kept.
  summary.kept = summary.worksheets - summary.read;
  // An empty scan writes no list file and leaves UpdateModeChosen as it was.
  if (!state.ScanTable.empty()) {
    state.UpdateModeChosen = false;
    // Stripped before sorting so that stems decide the order: A precedes A-B, whereas A-B.WK1
    // would precede A.WK1, '-' being below '.'.
    StripExtensions(state.ScanTable);
    SortEntries(state.ScanTable);
    summary.write_error = WriteListFile(services.files, state.ScanTable, state.CatalogueDir, state.TodayText);
  }
  return summary;
}

}  // namespace kaldrex
