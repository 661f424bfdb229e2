#pragma once
// Printer bytes made fit for a terminal: no byte of a file, a label or a path
// may reach a terminal raw, where it could move the cursor, clear the screen
// or retitle the window.

#include <string>
#include <string_view>

namespace kaldrex {

// CP437 text with CR LF line ends (a printed report) for a terminal: each
// code as its glyph in UTF-8 (utf8) or as its ASCII stand-in, each CR LF as a
// line feed. Nothing else becomes a control character.
std::string ScreenSafeText(std::string_view cp437, bool utf8);

}  // namespace kaldrex
