/*
 * Decodes UTF-8 strictly and maps it to CP437. The other functions rely on DecodeUtf8, whose
 * Length of 0 marks bad input: IsNonAsciiUtf8 then rejects the whole text, while Utf8ToCp437
 * writes a replacement and moves on one byte.
 */
#include "text/utf8_cp437.h"

#include <cstdint>
#include <limits>

namespace kaldrex {

Utf8Sequence DecodeUtf8(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length;
  char32_t minimum;
  char32_t code;
  // 0xC0 and 0xC1 could only start an overlong form and 0xF5 upwards only codes past U+10FFFF, so
  // they fail along with stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, minimum = 0x80, code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, minimum = 0x800, code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, minimum = 0x10000, code = lead & 0x07u;
  } else {
    return {};
  }
  if (text.size() < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return {};
    // C3 A9 gives 3 << 6 | 0x29, which is 0xE9.
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  // E0 80 80 has well-formed bytes but yields 0, below the minimum of 0x800 for three bytes.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, length};
}

bool IsNonAsciiUtf8(std::string_view text) {
  bool beyond_ascii = false;
  while (!text.empty()) {
    if (static_cast<std::uint8_t>(text.front()) < 0x80) {
      text.remove_prefix(1);
      continue;
    }
    const Utf8Sequence sequence = DecodeUtf8(text);
    if (sequence.Length == 0) return false;
    beyond_ascii = true;
    text.remove_prefix(sequence.Length);
  }
  return beyond_ascii;
}

std::size_t Utf8ToCp437(std::string_view utf8, char* out, std::size_t max_characters) {
  std::size_t written = 0;
  while (!utf8.empty() && written < max_characters) {
    const auto lead = static_cast<std::uint8_t>(utf8.front());
    if (lead < 0x80) {
      out[written++] = static_cast<char>(lead);
      utf8.remove_prefix(1);
      continue;
    }
    const Utf8Sequence sequence = DecodeUtf8(utf8);
    if (sequence.Length == 0) {
      out[written++] = kCp437Replacement;
      // Just one byte is dropped, as the next may start a valid sequence.
      utf8.remove_prefix(1);
      continue;
    }
    const std::optional<std::uint8_t> code = UnicodeToCp437(sequence.CodePoint);
    out[written++] = code ? static_cast<char>(*code) : kCp437Replacement;
    utf8.remove_prefix(sequence.Length);
  }
  return written;
}

std::string Utf8ToCp437(std::string_view utf8) {
  // Each character written uses up at least one byte of input, so this size is enough; the resize
  // cuts off the rest.
  std::string cp437(utf8.size(), '\0');
  cp437.resize(Utf8ToCp437(utf8, cp437.data(), std::numeric_limits<std::size_t>::max()));
  return cp437;
}

}  // namespace kaldrex
