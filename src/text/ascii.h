#pragma once
// Upper case as the program knows it: a-z only, every other byte as it is
// (CP437 letters beyond ASCII keep their case).

namespace kaldrex {

constexpr char AsciiUpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr int AsciiUpperCase(int key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }

}  // namespace kaldrex
