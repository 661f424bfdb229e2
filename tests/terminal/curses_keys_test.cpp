/*
 * Feeds single curses inputs, both characters and function keys, through KeyFromCurses and
 * compares the outcome with the PC key expected. One table holds the inputs and a single loop
 * checks them, so a new mapping needs just a new row.
 */
#include <curses.h>
#include <gtest/gtest.h>

#include "terminal/curses_keys.h"

namespace kaldrex {
namespace {

// Key matters when Kind is kKey; rows of another kind leave it empty.
struct MappingCase {
  const char* Name;
  CursesInput Input;
  CursesKeyKind Kind;
  KeyPress Key;
};

TEST(CursesKeys, MapToThePcKeyboard) {
  constexpr auto kKey = CursesKeyKind::kKey;
  constexpr auto kNone = CursesKeyKind::kNone;
  constexpr auto key = CursesKey;
  constexpr auto character = CursesCharacter;
  // A key with a character has scan 0, and one without has character 0: Up is {0, 72}. Typed
  // characters become CP437 codes, é giving 130, but a glyph whose code is also a control key's
  // must give nothing: ← has code 27 and would otherwise act as ESC.
  const MappingCase cases[] = {
      {"Enter", character('\r'), kKey, {13, 0}},
      {"KEY_ENTER", key(KEY_ENTER), kKey, {13, 0}},
      {"DEL", character(127), kKey, {8, 0}},
      {"Ctrl-H", character(8), kKey, {8, 0}},
      {"KEY_BACKSPACE", key(KEY_BACKSPACE), kKey, {8, 0}},
      {"NUL", character(0), kNone, {}},
      {"ESC", character(27), kKey, {27, 0}},
      {"Ctrl-C", character(3), kKey, {3, 0}},
      {"letter", character('u'), kKey, {'u', 0}},
      {"CP437 letter", character(U'é'), kKey, {130, 0}},
      {"CP437 line drawing", character(U'═'), kKey, {205, 0}},
      {"no CP437 code", character(U'€'), kNone, {}},
      {"glyph of code 27, not ESC", character(U'←'), kNone, {}},
      {"glyph of code 13, not Enter", character(U'♪'), kNone, {}},
      {"glyph of code 3, not Ctrl-C", character(U'♥'), kNone, {}},
      {"glyph of code 127", character(U'⌂'), kKey, {127, 0}},
      {"no CP437 code, beyond the BMP", character(U'\U0001F600'), kNone, {}},
      {"Up", key(KEY_UP), kKey, {0, 72}},
      {"Page Down", key(KEY_NPAGE), kKey, {0, 81}},
      {"keypad A1", key(KEY_A1), kKey, {0, 71}},
      {"keypad A3", key(KEY_A3), kKey, {0, 73}},
      {"keypad B2", key(KEY_B2), kNone, {}},
      {"keypad C1", key(KEY_C1), kKey, {0, 79}},
      {"keypad C3", key(KEY_C3), kKey, {0, 81}},
      {"F10", key(KEY_F(10)), kKey, {0, 68}},
      {"F11", key(KEY_F(11)), kNone, {}},
      {"mouse", key(KEY_MOUSE), kNone, {}},
      {"resize", key(KEY_RESIZE), CursesKeyKind::kResize, {}},
      {"paste", kPastedInput, kKey, {0, scan::kPaste}},
  };
  for (const MappingCase& c : cases) {
    const MappedKey mapped = KeyFromCurses(c.Input);
    EXPECT_EQ(mapped.Kind, c.Kind) << c.Name;
    // For kNone and kResize the contents of mapped.Key are left unchecked.
    if (c.Kind == kKey) {
      EXPECT_EQ(mapped.Key.Character, c.Key.Character) << c.Name;
      EXPECT_EQ(mapped.Key.Scan, c.Key.Scan) << c.Name;
    }
  }
}

}  // namespace
}  // namespace kaldrex
