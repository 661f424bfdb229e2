/*
 * Checks the conversions between code page 437 bytes, Unicode and plain ASCII, first on chosen
 * codes, then over the whole byte range and on whole strings. Control codes count as glyphs here,
 * not as commands.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "text/cp437.h"

namespace kaldrex {
namespace {

TEST(Cp437, AnchorGlyphsAndTheirAsciiStandIns) {
  struct Anchor {
    std::uint8_t Code;
    char32_t Glyph;
    char Ascii;
  };
  const Anchor anchors[] = {
      {0x00, U' ', ' '}, {0x01, U'☺', 'o'}, {0x18, U'↑', '^'}, {0x19, U'↓', 'v'},      {0x1A, U'→', '>'},
      {0x1B, U'←', '<'}, {0x20, U' ', ' '}, {0x41, U'A', 'A'}, {0x7E, U'~', '~'},      {0x7F, U'⌂', '?'},
      {0x80, U'Ç', 'C'}, {0x9E, U'₧', 'P'}, {0xB0, U'░', '#'}, {0xB3, U'│', '|'},      {0xBA, U'║', '|'},
      {0xBB, U'╗', '+'}, {0xC4, U'─', '-'}, {0xC9, U'╔', '+'}, {0xCD, U'═', '='},      {0xD9, U'┘', '+'},
      {0xDA, U'┌', '+'}, {0xDB, U'█', '#'}, {0xDD, U'▌', '#'}, {0xDE, U'▐', '#'},      {0xDF, U'▀', '#'},
      {0xE1, U'ß', 'B'}, {0xFA, U'·', '.'}, {0xFE, U'■', '#'}, {0xFF, U'\u00A0', ' '},
  };
  for (const Anchor& a : anchors) {
    SCOPED_TRACE(static_cast<int>(a.Code));
    EXPECT_EQ(Cp437ToUnicode(a.Code), a.Glyph);
    EXPECT_EQ(Cp437ToAscii(a.Code), a.Ascii);
  }
}

TEST(Cp437, EveryCodeHasAPrintableGlyphAndAsciiStandIn) {
  std::set<char32_t> glyphs;
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(code));
    EXPECT_GE(glyph, 0x20u);
    EXPECT_FALSE(glyph >= 0x7F && glyph <= 0x9F) << "C1 control or DEL";
    EXPECT_FALSE(glyph >= 0xD800 && glyph <= 0xDFFF) << "surrogate";
    EXPECT_LT(glyph, 0x10000u);
    // Code 0 is left out because it shares the blank with 0x20; the other 255 codes need distinct
    // glyphs, or the way back would be ambiguous.
    if (code != 0x00) {
      EXPECT_TRUE(glyphs.insert(glyph).second) << "glyph shared with another code";
    }

    const char ascii = Cp437ToAscii(static_cast<std::uint8_t>(code));
    EXPECT_GE(ascii, 0x20);
    EXPECT_LE(ascii, 0x7E);
    if (code >= 0x20 && code < 0x7F) {
      EXPECT_EQ(ascii, static_cast<char>(code));
    }
  }
}

TEST(Cp437, GlyphsLeadBackToTheirCodes) {
  // Starts at 1, since the blank leads back to 0x20 and not to 0.
  for (int code = 1; code < 256; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(code))), code);
  }
  EXPECT_EQ(UnicodeToCp437(U'é'), 0x82);
  EXPECT_EQ(UnicodeToCp437(U'一'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'€'), std::nullopt);
}

TEST(Cp437, TextConversions) {
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB A\x01\xFF"), "╔═╗ A☺\u00A0");
  // The explicit length keeps the leading NUL, which would otherwise end the string.
  EXPECT_EQ(Cp437ToUtf8(std::string("\0\x1B", 2)), " ←");
  // Carriage return and line feed are not kept as line ends: they become '?' and '#', just as 0x07
  // becomes '*'.
  EXPECT_EQ(Cp437ToAsciiText("\xC9\xCD\xBB\r\n\xDB\x07z"), "+=+?##*z");

  std::string out;
  AppendUtf8(out, 0x24);
  AppendUtf8(out, 0xA2);
  AppendUtf8(out, 0x20AC);
  AppendUtf8(out, 0x1F600);
  // The four calls append to the same string and cover the UTF-8 lengths of one to four bytes:
  // 0x24 stays one byte, 0xA2 gives C2 A2, 0x20AC three bytes and 0x1F600 four.
  EXPECT_EQ(out, "$\xC2\xA2\xE2\x82\xAC\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace kaldrex
