#include "terminal/curses_keys.h"

#include <curses.h>

#include "text/cp437.h"

namespace kaldrex {

namespace {

constexpr MappedKey Extended(std::uint8_t scan_code) { return {CursesKeyKind::kKey, ExtendedKey(scan_code)}; }
constexpr MappedKey Character(std::uint8_t code) { return {CursesKeyKind::kKey, CharacterKey(code)}; }
constexpr MappedKey kNothing{};
constexpr std::uint8_t kDelete = 127;

MappedKey FromFunctionKey(std::uint32_t key) {
  if (key >= static_cast<std::uint32_t>(KEY_F(1)) && key <= static_cast<std::uint32_t>(KEY_F(10)))
    return Extended(static_cast<std::uint8_t>(scan::kF1 + (key - KEY_F(1))));
  // The keypad's corners (A1 A3 C1 C3) are its Home, Page Up, End and Page
  // Down keys, as on the PC keypad without NumLock; its centre (B2) has no code.
  switch (key) {
    case KEY_UP:
      return Extended(scan::kUp);
    case KEY_DOWN:
      return Extended(scan::kDown);
    case KEY_LEFT:
      return Extended(scan::kLeft);
    case KEY_RIGHT:
      return Extended(scan::kRight);
    case KEY_HOME:
    case KEY_A1:
      return Extended(scan::kHome);
    case KEY_END:
    case KEY_C1:
      return Extended(scan::kEnd);
    case KEY_PPAGE:
    case KEY_A3:
      return Extended(scan::kPageUp);
    case KEY_NPAGE:
    case KEY_C3:
      return Extended(scan::kPageDown);
    case KEY_IC:
      return Extended(scan::kInsert);
    case KEY_DC:
      return Extended(scan::kDelete);
    case KEY_BACKSPACE:
      return Character(kBackspace);
    case KEY_ENTER:
      return Character(kEnter);
    case KEY_RESIZE:
      return {CursesKeyKind::kResize, {}};
    default:
      return kNothing;
  }
}

}  // namespace

MappedKey KeyFromCurses(CursesInput input) {
  if (input == kPastedInput) return Extended(scan::kPaste);
  if (input.FunctionKey) return FromFunctionKey(input.Value);
  // A NUL would read as an extended key without a scan code.
  if (input.Value == 0) return kNothing;
  // Most terminals send DEL for the Backspace key.
  if (input.Value == kDelete) return Character(kBackspace);
  if (input.Value < 0x80) return Character(static_cast<std::uint8_t>(input.Value));
  // The glyphs of the codes below 0x20 (an arrow for ESC, a note for CR, a
  // heart for Ctrl-C) are characters typed, never the control keys their
  // codes stand for.
  if (const std::optional<std::uint8_t> code = UnicodeToCp437(input.Value); code && *code >= kFirstPrintable)
    return Character(*code);
  return kNothing;
}

}  // namespace kaldrex
