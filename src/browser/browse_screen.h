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
#include <string_view>

#include "browser/browse_state.h"
#include "platform/file_service.h"
#include "platform/printer.h"
#include "screen/screen.h"

namespace kaldrex {

inline constexpr int kCommandNone = 0;
inline constexpr int kCommandQuit = 27;    // ESC
inline constexpr int kCommandUpdate = 85;  // U

inline constexpr std::size_t kDirTextLength = 50;
inline constexpr std::size_t kDateTextLength = 8;
// A catalogue line shows at most this many characters, so it never reaches
// column 79 or runs on into the next row.
inline constexpr std::size_t kShownLineLength = 78;
inline constexpr std::uint8_t kCatalogueLineAttr = 14;

// The state of list-file bytes: every line (cut to 80 characters), the
// catalogue lines being all but the last two; the bar texts from the last two
// lines, as far as the file has them; the sum of all size columns in K.
BrowseState LoadBrowseState(std::string_view list_file_bytes);

// Loads "List123.Txt" from the current directory into state and browses it.
// On return command is kCommandQuit or kCommandUpdate, and list_missing 0;
// or, when the file could not be opened or read, list_missing is 1 and
// command kCommandNone, with no key read.
void Browse(Screen& screen, FileService& files, Printer& printer, BrowseState& state, int& list_missing,
            int& command);

// Writes catalogue lines first .. first + PageSize - 1 into rows 1 .. PageSize.
void DrawPage(Screen& screen, const BrowseState& state, int first);

}  // namespace kaldrex
