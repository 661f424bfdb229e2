/*
 * Translates text between code page 437 bytes, Unicode, UTF-8 and plain ASCII. Codes 0x20-0x7E
 * stand for themselves in both directions; the codes on either side go through two tables, one for
 * 0x00-0x1F and one for 0x7F-0xFF. The way back from Unicode searches a third table, derived from
 * the glyph tables at compile time, so a changed glyph needs no second edit. The string functions
 * convert byte by byte through the single-character ones, and nothing here keeps mutable state.
 */
#include "text/cp437.h"

#include <algorithm>
#include <array>

namespace kaldrex {

namespace {

// Glyphs of the codes below the printable ASCII range (0x00 shows as a blank).
constexpr std::array<char32_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
};

// Glyphs of 0x7F-0xFF.
constexpr std::array<char32_t, 129> kHighGlyphs = {
    0x2302,                                                          // 7F
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80-87
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88-8F
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90-97
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98-9F
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0-A7
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8-AF
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0-B7
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8-BF
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0-C7
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8-CF
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0-D7
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8-DF
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0-E7
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8-EF
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0-F7
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8-FF
};

// ASCII stand-ins, same ranges: accented letters lose their accents, box
// corners and joints become '+', lines '-' '=' '|', blocks and shades '#'.
constexpr std::string_view kLowAscii = " oo*****#o#????*><|!PS-|^v><L-^v";
constexpr std::string_view kHighAscii =
    "?"                 // 7F
    "CueaaaaceeeiiiAA"  // 80-8F
    "EaAooouuyOUcLYPf"  // 90-9F
    "aiounNao?--?"
    "?!<>"               // A0-AF (split: no trigraph)
    "###|++++++|+++++"   // B0-BF
    "++++-++++++++=++"   // C0-CF
    "+++++++++++#####"   // D0-DF
    "aBGpEsutFOOd8fen"   // E0-EF
    "=+><()/~o..vn2# ";  // F0-FF

static_assert(kLowAscii.size() == 32);
static_assert(kHighAscii.size() == 129);

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t code) {
  if (code < 0x20) return kLowGlyphs[code];
  if (code < 0x7F) return code;
  // The table starts at 0x7F, so 0x80 reads index 1, which is U+00C7.
  return kHighGlyphs[static_cast<std::size_t>(code - 0x7F)];
}

// Each code gives exactly one character, so columns in a converted screen or table stay aligned.
char Cp437ToAscii(std::uint8_t code) {
  if (code < 0x20) return kLowAscii[code];
  if (code < 0x7F) return static_cast<char>(code);
  return kHighAscii[static_cast<std::size_t>(code - 0x7F)];
}

namespace {

struct GlyphCode {
  char32_t Glyph;
  std::uint8_t Code;
};

// The codes whose glyphs lie outside printable ASCII, by glyph, for a binary
// search: names and hand-edited lines can hold many such characters.
constexpr std::size_t kOtherGlyphs = kLowGlyphs.size() - 1 + kHighGlyphs.size();
constexpr std::array<GlyphCode, kOtherGlyphs> kByGlyph = [] {
  std::array<GlyphCode, kOtherGlyphs> table{};
  std::size_t at = 0;
  // Starts at 1 because code 0x00 shares its glyph, U+0020, with the real space; this is also the
  // "- 1" in the table's size.
  for (std::size_t code = 1; code < kLowGlyphs.size(); ++code)
    table[at++] = {kLowGlyphs[code], static_cast<std::uint8_t>(code)};
  for (std::size_t i = 0; i < kHighGlyphs.size(); ++i)
    table[at++] = {kHighGlyphs[i], static_cast<std::uint8_t>(0x7F + i)};
  // The search in UnicodeToCp437 relies on this ascending glyph order.
  std::sort(table.begin(), table.end(), [](const GlyphCode& a, const GlyphCode& b) { return a.Glyph < b.Glyph; });
  return table;
}();

}  // namespace

// Matches exactly or gives nullopt. U+00E9 is found with code 0x82, while U+03B2 has no entry,
// though U+00DF at 0xE1 looks much like it. Control characters such as U+000A give nullopt too,
// since the low codes are entered under their glyphs.
std::optional<std::uint8_t> UnicodeToCp437(char32_t code_point) {
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<std::uint8_t>(code_point);
  const auto found = std::lower_bound(kByGlyph.begin(), kByGlyph.end(), code_point,
                                      [](const GlyphCode& entry, char32_t glyph) { return entry.Glyph < glyph; });
  // lower_bound stops at the first glyph not below the one sought, which may be a different glyph
  // or the end.
  if (found == kByGlyph.end() || found->Glyph != code_point) return std::nullopt;
  return found->Code;
}

// Expects a Unicode scalar value; surrogates are not filtered out.
void AppendUtf8(std::string& out, char32_t code_point) {
  const auto byte = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
  if (code_point < 0x80) {
    byte(code_point);
  } else if (code_point < 0x800) {
    byte(0xC0 | (code_point >> 6));
    byte(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    // For U+2591 the three bytes are 0xE2, 0x96 and 0x91: the top 4 bits, then two groups of 6.
    byte(0xE0 | (code_point >> 12));
    byte(0x80 | ((code_point >> 6) & 0x3F));
    byte(0x80 | (code_point & 0x3F));
  } else {
    byte(0xF0 | (code_point >> 18));
    byte(0x80 | ((code_point >> 12) & 0x3F));
    byte(0x80 | ((code_point >> 6) & 0x3F));
    byte(0x80 | (code_point & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  // Three bytes per character is enough, as every glyph in the tables lies below U+10000.
  out.reserve(text.size() * 3);
  for (char c : text) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

std::string Cp437ToAsciiText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) out.push_back(Cp437ToAscii(static_cast<std::uint8_t>(c)));
  return out;
}

}  // namespace kaldrex
