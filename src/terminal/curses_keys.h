#pragma once
// Keys read by curses, reported as the PC keyboard would: a character code,
// or 0 with the scan code of an extended key.

#include <cstdint>

#include "platform/console_backend.h"

namespace kaldrex {

// One value as curses hands it over: a decoded key (a KEY_ code) or a
// character (a Unicode code point).
struct CursesInput {
  bool FunctionKey = false;
  std::uint32_t Value = 0;
  friend bool operator==(const CursesInput&, const CursesInput&) = default;
};

constexpr CursesInput CursesKey(int code) { return {true, static_cast<std::uint32_t>(code)}; }
constexpr CursesInput CursesCharacter(char32_t c) { return {false, static_cast<std::uint32_t>(c)}; }
// A bracketed paste, as the escape decoder reports it: a key code curses
// never gives (its codes start at KEY_MIN). It maps to scan::kPaste.
inline constexpr CursesInput kPastedInput{true, 0};

enum class CursesKeyKind {
  kKey,     // a key the PC keyboard has
  kResize,  // the terminal changed its size
  kNone,    // nothing the program can read
};

struct MappedKey {
  CursesKeyKind Kind = CursesKeyKind::kNone;
  KeyPress Key;
};

MappedKey KeyFromCurses(CursesInput input);

}  // namespace kaldrex
