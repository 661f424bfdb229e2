#pragma once
// Everything one run of the program knows: the catalogue tables, the run
// variables, and what the browse screen loaded last. Owned by the run and
// passed by reference to every step.

#include <string>
#include <vector>

#include "browser/browse_screen.h"
#include "browser/browse_state.h"
#include "catalogue/worksheet_entry.h"

namespace kaldrex {

// Command values besides those the browse screen returns (none, quit, update).
inline constexpr int kCommandCreate = 67;  // C: an update whose type is fixed already

inline constexpr int kUpdateIncremental = 1;
inline constexpr int kUpdateComplete = 2;

inline constexpr std::size_t kDirectoryTextLength = 40;

struct RunState {
  std::vector<WorksheetEntry> ScanTable;
  std::vector<WorksheetEntry> StoredTable;
  std::string TodayText;
  int Command = kCommandNone;
  int ListMissing = 0;
  int UpdateMode = 0;
  bool UpdateModeChosen = false;
  bool QuitRequested = false;
  std::string CatalogueDir;  // the catalogued directory's text: at most 40 characters
  std::string StartDir;      // the directory to go back to at exit, whole
  BrowseState Browse;
};

}  // namespace kaldrex
