#pragma once
// Upper case as the program knows it: a-z only, every other byte as it is
// (CP437 letters beyond ASCII keep their case).

#include <concepts>

namespace kaldrex {

// For a byte of text (char) or a key code (int) alike.
template <std::integral Code>
constexpr Code AsciiUpperCase(Code c) {
  return c >= 'a' && c <= 'z' ? static_cast<Code>(c - 'a' + 'A') : c;
}

}  // namespace kaldrex
