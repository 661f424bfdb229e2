/*
 * Converts CP437 text for output as UTF-8 or ASCII, and tells whether the locale's encoding is
 * UTF-8.
 */
#include "platform/screen_safe_text.h"

#include <langinfo.h>
#include <strings.h>

#include <clocale>
#include <cstdint>

#include "platform/cp437.h"

namespace kaldrex {

bool LocaleIsUtf8() {
  // Until this call the program is in the "C" locale, and nl_langinfo would describe that instead
  // of the user's.
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr) return false;
  return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
}

std::string ScreenSafeText(std::string_view cp437, bool utf8) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 2);
  for (std::size_t at = 0; at < cp437.size(); ++at) {
    // Only a CR directly before LF is dropped; a lone CR is converted like other bytes.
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
