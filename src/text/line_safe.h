#pragma once
// Text kept on one line of a DOS text file: a carriage return, a line feed
// or Ctrl-Z (which ends such a file's data) shows as a blank.

namespace kaldrex {

inline constexpr char kEndOfFileMark = 26;

// For a byte (char) or a character (char32_t) alike.
template <typename Character>
constexpr Character LineSafe(Character c) {
  return c == Character('\r') || c == Character('\n') || c == Character(kEndOfFileMark) ? Character(' ') : c;
}

}  // namespace kaldrex
