#pragma once
// What may be written to a terminal: valid UTF-8 without control characters
// (C0, DEL, or C1 in its UTF-8 form), line feeds where they are allowed.

#include <string_view>

#include "text/utf8_cp437.h"

namespace kaldrex::fuzz {

inline bool FitForTerminal(std::string_view text, bool line_feeds_allowed) {
  while (!text.empty()) {
    const Utf8Sequence sequence = DecodeUtf8(text);
    if (sequence.Length == 0) return false;
    const char32_t c = sequence.CodePoint;
    if (c == '\n' ? !line_feeds_allowed : c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    text.remove_prefix(sequence.Length);
  }
  return true;
}

}  // namespace kaldrex::fuzz
