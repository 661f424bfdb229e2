/*
 * Goes through the text once, looking one byte ahead for CR LF and passing every other byte
 * through the cp437.h conversions.
 */
#include "text/screen_safe_text.h"

#include <cstdint>

#include "text/cp437.h"

namespace kaldrex {

std::string ScreenSafeText(std::string_view cp437, bool utf8) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 2);
  for (std::size_t at = 0; at < cp437.size(); ++at) {
    // A CR or LF on its own fails this test and is shown as a glyph.
    if (cp437[at] == '\r' && at + 1 < cp437.size() && cp437[at + 1] == '\n') {
      out += '\n';
      ++at;
      continue;
    }
    const auto code = static_cast<std::uint8_t>(cp437[at]);
    if (utf8) {
      AppendUtf8(out, Cp437ToUnicode(code));
    } else {
      out += Cp437ToAscii(code);
    }
  }
  return out;
}

}  // namespace kaldrex
