#pragma once
// The PC's character set (code page 437) on a terminal: every code has a
// printable Unicode glyph, and a printable ASCII stand-in for terminals
// whose locale cannot show anything else. Neither ever yields a control
// character, so a cell can be sent to the terminal as it is.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kaldrex {

// The glyph of a code; 0x00 and 0x20 are both a blank.
char32_t Cp437ToUnicode(std::uint8_t code);

// A printable ASCII character (0x20-0x7E) that looks like the glyph.
char Cp437ToAscii(std::uint8_t code);

// The code whose glyph is this code point (0x20 for a blank); nothing when
// no code shows it.
std::optional<std::uint8_t> UnicodeToCp437(char32_t code_point);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t code_point);

// CP437 text as UTF-8, glyph by glyph.
std::string Cp437ToUtf8(std::string_view text);

// CP437 text with every code replaced by its ASCII stand-in.
std::string Cp437ToAsciiText(std::string_view text);

}  // namespace kaldrex
