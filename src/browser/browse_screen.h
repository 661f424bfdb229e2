#pragma once
// The browse screen: the catalogue of the list file between the top bar
// (directory, date of the last update) and the bottom bar (key help), moved
// through a line or a page at a time. P prints, V shows the version window,
// U or ESC end browsing.
//
// Screen: row 0 top bar, rows 1-23 the page (a line a row, from column 1),
// row 24 bottom bar. The page lies in a frameless yellow-on-black window that
// stays open when Browse returns.

#include <cstddef>
#include <cstdint>
#include <system_error>

#include "browser/browse_state.h"
#include "platform/file_service.h"
#include "platform/printer.h"
#include "screen/popup_colours.h"
#include "screen/screen.h"

namespace kaldrex {

// What the run is to do next.
enum class Command {
  kNone,
  kQuit,    // ESC
  kUpdate,  // U: an update, of the type the run has chosen or asks for
};

struct BrowseResult {
  Command NextCommand = Command::kNone;
  // Set when the list file could not be opened or read: then no key was read
  // and NextCommand is kNone.
  std::error_code ListError;

  bool ListMissing() const { return static_cast<bool>(ListError); }
};

// A catalogue line shows at most this many characters, so it never reaches
// column 79 or runs on into the next row.
inline constexpr std::size_t kShownLineLength = 78;
inline constexpr std::uint8_t kCatalogueLineAttr = kPopupAttribute;

// Loads "List123.Txt" from the current directory into state and browses it
// until ESC (kQuit) or U (kUpdate).
BrowseResult Browse(Screen& screen, FileService& files, Printer& printer, BrowseState& state);

// Writes catalogue lines first .. first + PageSize - 1 into rows 1 .. PageSize.
void DrawPage(Screen& screen, const BrowseState& state, int first);

}  // namespace kaldrex
