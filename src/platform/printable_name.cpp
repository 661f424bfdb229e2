#include "platform/printable_name.h"

#include <cstddef>
#include <cstdint>

namespace kaldrex {

namespace {

// Length of the valid UTF-8 sequence at the start of text, 0 when it is not
// one (stray continuation byte, overlong form, surrogate, above U+10FFFF, cut).
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length;
  std::uint32_t minimum;
  std::uint32_t code;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, minimum = 0x80, code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, minimum = 0x800, code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, minimum = 0x10000, code = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  // C1 controls, U+0080 to U+009F, act on terminals like the C0 ones.
  if (code <= 0x9F) return 0;
  return length;
}

void AppendEscaped(std::string& out, std::uint8_t byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

}  // namespace

std::string PrintableName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  while (!name.empty()) {
    const auto lead = static_cast<std::uint8_t>(name.front());
    const std::size_t length = Utf8SequenceLength(name);
    if (length == 0 || lead < 0x20 || lead == 0x7F) {
      // A C1 control's two bytes are escaped one at a time, like invalid ones.
      AppendEscaped(out, lead);
      name.remove_prefix(1);
      continue;
    }
    out.append(name.substr(0, length));
    name.remove_prefix(length);
  }
  return out;
}

}  // namespace kaldrex
