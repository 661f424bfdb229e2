#include "app/update_steps.h"

#include <utility>
#include <vector>

#include "catalogue/catalogue_files.h"
#include "catalogue/description_extraction.h"
#include "catalogue/directory_scan.h"
#include "catalogue/list_file.h"
#include "catalogue/maintenance.h"
#include "catalogue/name_map.h"
#include "text/printable_name.h"
#include "text/utf8_cp437.h"

namespace kaldrex {

std::string CurrentDirectoryText(DirectoryService& directories) {
  // A current directory that cannot be named shows as nothing; the scan of
  // "." that follows reports the directory itself.
  return Utf8ToCp437(directories.CurrentDirectory().Path).substr(0, kDirectoryTextLength);
}

std::string PrintableCurrentDirectory(DirectoryService& directories, std::string_view named) {
  const CurrentPath current = directories.CurrentDirectory();
  return PrintableName(current.Error ? named : std::string_view(current.Path));
}

ScanOutcome ScanForUpdate(RunState& state, Services& services) {
  ScanOutcome outcome;
  const CurrentPath current = services.Directories.CurrentDirectory();
  if (current.Error) {
    // Removed meanwhile (a deleted directory still lists as empty): there is
    // nothing to catalogue, and no name to write into the list.
    outcome.ScanError = current.Error;
    return outcome;
  }
  state.CatalogueDir = CurrentDirectoryText(services.Directories);
  std::string().swap(state.StoredList);
  std::string().swap(state.NamesFile);
  state.Names = {};
  state.HiddenNames.clear();
  const bool incremental = state.Mode == UpdateMode::kIncremental;
  ListFileRead list;
  if (incremental) {
    list = ReadListFile(services.Files);
    if (list.Error && list.Error != std::errc::no_such_file_or_directory) {
      outcome.ListError = list.Error;
      return outcome;
    }
    state.ListAsRead = list.Identity;
  } else {
    // Not read yet, but not to be overwritten if it changes from now on. One
    // that cannot be looked up now is unlikely to be later: the write reports it.
    state.ListAsRead = services.Files.Identify(std::string(kListFileName)).Identity;
  }
  NameMapRead names = ReadNameMap(services.Files);
  if (incremental && names.Error && names.Error != std::errc::no_such_file_or_directory) {
    outcome.NamesError = names.Error;
    return outcome;
  }
  state.StoredList = std::move(list.Bytes);
  state.NamesFile = std::move(names.Bytes);
  ScanResult scan =
      ScanWorksheets(services.Directories, services.Dates, kWorksheetPattern, state.NamesFile, state.Threads);
  if (incremental && scan.Names.Error) {
    outcome.NamesError = scan.Names.Error;
    std::string().swap(state.StoredList);
    std::string().swap(state.NamesFile);
    return outcome;
  }
  state.ScanTable = std::move(scan.Table);
  state.Names = std::move(scan.Names);
  state.TodayText = std::move(scan.TodayText);
  state.HiddenNames = std::move(scan.HiddenNames);
  outcome.Found = state.ScanTable.size();
  outcome.ScanError = scan.Error;
  return outcome;
}

UpdateSummary FinishUpdate(RunState& state, Services& services, ReadProgress* progress) {
  UpdateSummary summary;
  const bool incremental = state.Mode == UpdateMode::kIncremental;
  // A complete update reads the list too, for which file each line belongs
  // to should it stay (see name_map.h); one it cannot read tells nothing. It
  // is read only now, when the scan's own memory has gone.
  if (!incremental) state.StoredList = std::move(ReadListFile(services.Files).Bytes);
  const CarryOverCounts carried =
      CarryOverDescriptions(state.StoredList, state.ScanTable, state.NamesFile, state.Names,
                            incremental ? CarryOverUse::kDescriptions : CarryOverUse::kOwnersOnly);
  if (incremental) summary.Dropped = carried.Dropped;
  // Carried over now: nothing reads them again, so their memory goes back at once.
  std::string().swap(state.StoredList);
  std::string().swap(state.NamesFile);
  state.Names = {};
  summary.Read = ExtractDescriptions(services.Files, state.ScanTable, {.Threads = state.Threads, .Progress = progress});
  summary.Worksheets = state.ScanTable.size();
  summary.Kept = summary.Worksheets - summary.Read;
  if (!state.ScanTable.empty()) {
    state.UpdateModeChosen = false;
    StripExtensions(state.ScanTable);
    SortEntries(state.ScanTable);
    const CatalogueWrite written = WriteCatalogueFiles(services.Files, state.ScanTable, state.CatalogueDir,
                                                       state.TodayText, state.Threads, &state.HiddenNames,
                                                       state.ListAsRead);
    summary.WriteError = written.Error;
    summary.WriteStop = written.Stop;
  }
  return summary;
}

}  // namespace kaldrex
