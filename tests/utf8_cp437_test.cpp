#include "text/utf8_cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace kaldrex {
namespace {

TEST(Utf8Cp437, DecodesOnlyValidShortestForms) {
  struct Case {
    std::string Bytes;
    char32_t CodePoint;
    std::size_t Length;
  };
  const Case cases[] = {
      {"A", U'A', 1},
      {"\xC3\xBC", U'ü', 2},
      {"\xE2\x95\x94", U'╔', 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xC0\xAF", 0, 0},          // overlong '/'
      {"\xE0\x80\xAF", 0, 0},      // overlong, three bytes
      {"\xED\xA0\x80", 0, 0},      // surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // above U+10FFFF
      {"\xC3", 0, 0},              // cut short
      {"\xC3"
       "A",
       0, 0},          // not a continuation
      {"\xBC", 0, 0},  // a stray continuation
      {"\xFF", 0, 0},
  };
  for (const Case& c : cases) {
    const Utf8Sequence sequence = DecodeUtf8(c.Bytes);
    EXPECT_EQ(sequence.Length, c.Length) << ::testing::PrintToString(c.Bytes);
    if (c.Length > 0) {
      EXPECT_EQ(sequence.CodePoint, c.CodePoint) << ::testing::PrintToString(c.Bytes);
    }
  }
}

TEST(Utf8Cp437, OneByteACharacterAndOneReplacementForWhatCp437Lacks) {
  const struct {
    std::string Utf8;
    std::string Cp437;
  } cases[] = {
      {"Ordner mit Ümlaut", "Ordner mit \x9Amlaut"},
      {"für", "f\x81r"},
      {"╔═╗ ±½", "\xC9\xCD\xBB \xF1\xAB"},
      {"price €5", "price ?5"},                                    // no euro sign in CP437
      {"日本", "??"},                                              // one byte a character
      {"bad \xFF\xC3 bytes", "bad ?? bytes"},                      // each invalid byte one replacement
      {std::string("\x1B[2J\0", 5), std::string("\x1B[2J\0", 5)},  // ASCII as it is
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCp437(c.Utf8), c.Cp437) << c.Utf8;

  char out[16];
  EXPECT_EQ(std::string(out, Utf8ToCp437("Übersicht", out, 3)),
            "\x9A"
            "be");
}

TEST(Utf8Cp437, EveryCodeComesBackFromItsGlyph) {
  for (int code = 1; code < 256; ++code) {
    const std::string text(1, static_cast<char>(code));
    EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(text)), text) << code;
  }
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(std::string(1, '\0'))), " ");
}

TEST(Utf8Cp437, NonAsciiUtf8IsTextBeyondAsciiThatDecodesWhole) {
  EXPECT_TRUE(IsNonAsciiUtf8("für"));
  EXPECT_FALSE(IsNonAsciiUtf8("plain ASCII"));
  EXPECT_FALSE(IsNonAsciiUtf8(""));
  EXPECT_FALSE(IsNonAsciiUtf8("f\x81r"));        // CP437 ü
  EXPECT_FALSE(IsNonAsciiUtf8("\xC9\xCD\xBB"));  // CP437 ╔═╗
  EXPECT_FALSE(IsNonAsciiUtf8("für \xFF"));      // one bad byte: all CP437
  EXPECT_TRUE(IsNonAsciiUtf8("\xC3\x9C"));       // the ambiguity: CP437 ├£ reads as Ü
}

}  // namespace
}  // namespace kaldrex
