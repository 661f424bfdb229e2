/*
 * Translates what curses reads into a KeyPress, which holds either a character code or, with that
 * code 0, a scan code. Function keys go through a table; other values are taken as Unicode and
 * mapped to CP437. Input with no counterpart gives nullopt.
 */
#include "platform/terminal/curses_keys.h"

#include <curses.h>

#include "platform/cp437.h"

namespace kaldrex {

namespace {

constexpr KeyPress Extended(std::uint8_t scan_code) { return KeyPress{0, scan_code}; }
constexpr KeyPress Character(std::uint8_t code) { return KeyPress{code, 0}; }
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kDelete = 127;

std::optional<KeyPress> FromFunctionKey(std::uint32_t key) {
  // Relies on consecutive numbers on both sides: KEY_F(3) gives kF1 + 2.
  if (key >= static_cast<std::uint32_t>(KEY_F(1)) && key <= static_cast<std::uint32_t>(KEY_F(10)))
    return Extended(static_cast<std::uint8_t>(scan::kF1 + (key - KEY_F(1))));
  switch (key) {
    case KEY_UP: return Extended(scan::kUp);
    case KEY_DOWN: return Extended(scan::kDown);
    case KEY_LEFT: return Extended(scan::kLeft);
    case KEY_RIGHT: return Extended(scan::kRight);
    case KEY_HOME:
    // KEY_A1, KEY_C1, KEY_A3 and KEY_C3 are the keypad's corners.
    case KEY_A1: return Extended(scan::kHome);
    case KEY_END:
    case KEY_C1: return Extended(scan::kEnd);
    case KEY_PPAGE:
    case KEY_A3: return Extended(scan::kPageUp);
    case KEY_NPAGE:
    case KEY_C3: return Extended(scan::kPageDown);
    case KEY_IC: return Extended(scan::kInsert);
    case KEY_DC: return Extended(scan::kDelete);
    case KEY_BACKSPACE: return Character(kBackspace);
    case KEY_ENTER: return Character(kEnter);
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<KeyPress> KeyFromCurses(bool function_key, std::uint32_t value) {
  // The flag must be tested first because the number ranges overlap: in ncurses 259 is KEY_UP, but
  // as a character it is U+0103.
  if (function_key) return FromFunctionKey(value);
  // A NUL would read as an extended key without a scan code.
  if (value == 0) return std::nullopt;
  // Most terminals send DEL for the Backspace key.
  if (value == kDelete) return Character(kBackspace);
  // ASCII passes unchanged, control codes included, so a carriage return arrives as 13, the same
  // as kEnter.
  if (value < 0x80) return Character(static_cast<std::uint8_t>(value));
  if (const std::optional<std::uint8_t> code = UnicodeToCp437(value)) return Character(*code);
  return std::nullopt;
}

}  // namespace kaldrex
