#pragma once
// Text between Linux (UTF-8 names, paths and hand-edited files) and the
// catalogue (CP437, one byte a column). The pair:
//   Utf8ToCp437: a character CP437 has becomes its code (ASCII as itself);
//     any other character, and every byte that is not part of valid UTF-8,
//     becomes the one byte kCp437Replacement, so each character takes one
//     column.
//   Cp437ToUtf8 (cp437.h): every code as its glyph.
// Cp437ToUtf8 then Utf8ToCp437 gives back the text it started from, but for
// 0x00, which comes back as a blank.

#include <cstddef>
#include <string>
#include <string_view>

#include "text/cp437.h"

namespace kaldrex {

inline constexpr char kCp437Replacement = '?';

struct Utf8Sequence {
  char32_t CodePoint = 0;
  std::size_t Length = 0;  // 0: text does not start with a valid sequence
};

// The UTF-8 sequence at the start of text (not empty). Valid means shortest
// form, no surrogate, at most U+10FFFF, not cut short.
Utf8Sequence DecodeUtf8(std::string_view text);

// True when text is valid UTF-8 and holds at least one character beyond ASCII:
// the text of a UTF-8 editor rather than CP437 bytes.
bool IsNonAsciiUtf8(std::string_view text);

std::string Utf8ToCp437(std::string_view utf8);

// The same into out, which has room for utf8.size() bytes (the CP437 form is
// never longer), stopping after max_characters; returns the bytes written.
std::size_t Utf8ToCp437(std::string_view utf8, char* out, std::size_t max_characters);

}  // namespace kaldrex
