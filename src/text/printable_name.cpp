#include "text/printable_name.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "text/hex_digit.h"
#include "text/utf8_cp437.h"

namespace kaldrex {

namespace {

void AppendEscaped(std::string& out, std::uint8_t byte) {
  out += "\\x";
  out += HexDigit(byte >> 4u);
  out += HexDigit(byte);
}

enum class Backslashes { kAsThey, kDoubled };

std::string Escaped(std::string_view name, Backslashes backslashes) {
  // Most names and labels are printable ASCII throughout: nothing to decode.
  const auto plain = [&](char c) {
    return c >= 0x20 && c < 0x7F && (c != '\\' || backslashes == Backslashes::kAsThey);
  };
  if (std::all_of(name.begin(), name.end(), plain)) return std::string(name);
  std::string out;
  out.reserve(name.size());
  while (!name.empty()) {
    if (name.front() == '\\' && backslashes == Backslashes::kDoubled) {
      out += "\\\\";
      name.remove_prefix(1);
      continue;
    }
    const auto lead = static_cast<std::uint8_t>(name.front());
    const Utf8Sequence sequence = DecodeUtf8(name);
    // C1 controls, U+0080 to U+009F, act on terminals like the C0 ones; their
    // two bytes are escaped one at a time, like invalid ones.
    if (sequence.Length == 0 || lead < 0x20 || lead == 0x7F ||
        (sequence.CodePoint >= 0x80 && sequence.CodePoint <= 0x9F)) {
      AppendEscaped(out, lead);
      name.remove_prefix(1);
      continue;
    }
    out.append(name.substr(0, sequence.Length));
    name.remove_prefix(sequence.Length);
  }
  return out;
}

}  // namespace

std::string PrintableName(std::string_view name) { return Escaped(name, Backslashes::kAsThey); }

std::string ReversibleText(std::string_view text) { return Escaped(text, Backslashes::kDoubled); }

}  // namespace kaldrex
