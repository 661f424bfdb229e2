#pragma once
// The line rules of the list file, shared by the catalogue reader and the
// browse screen: a line ends at a carriage return, a line feed, or the pair of
// them; the data ends at its end or at the first Ctrl-Z (26); each line keeps
// its first max_length characters.
//
// The file is CP437, one byte a character. A line that is valid UTF-8 and
// holds characters beyond ASCII is taken for a line edited in a UTF-8 editor:
// it is read as UTF-8 and converted to CP437 (see text/utf8_cp437.h)
// before its characters are counted, so its columns are where the editor
// showed them. A CP437 line whose bytes happen to form valid UTF-8 (rare:
// it takes a box-drawing or Greek character straight before an accented
// letter, for instance) is read the same way.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/line_safe.h"
#include "text/utf8_cp437.h"

namespace kaldrex {

inline constexpr std::size_t kListLineLength = 80;

// The line as CP437: line itself, or its conversion into scratch (which has
// room for max_length bytes).
inline std::string_view ListLineText(std::string_view line, std::size_t max_length, char* scratch) {
  const bool beyond_ascii =
      std::any_of(line.begin(), line.end(), [](char c) { return static_cast<std::uint8_t>(c) >= 0x80; });
  if (!beyond_ascii || !IsNonAsciiUtf8(line)) return line.substr(0, max_length);
  return {scratch, Utf8ToCp437(line, scratch, max_length)};
}

// Calls take(line) for each of the same lines in turn, as views that last for
// the call only: into bytes, or into a buffer of the walk's when the line was
// converted. take may overwrite bytes up to the end of the line it is given,
// never past it: the walk has read them already.
template <class Take>
void ForEachListLine(std::string_view bytes, std::size_t max_length, Take&& take) {
  std::vector<char> scratch(max_length);
  bytes = bytes.substr(0, bytes.find(kEndOfFileMark));
  // The next CR and the next LF are each searched for with a fast find and
  // kept until passed, so no byte is searched more than once for each.
  std::size_t next_cr = bytes.find('\r');
  std::size_t next_lf = bytes.find('\n');
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (next_cr < pos) next_cr = bytes.find('\r', pos);
    if (next_lf < pos) next_lf = bytes.find('\n', pos);
    const std::size_t end = std::min({next_cr, next_lf, bytes.size()});
    // What the line ends with is read before take may write over the line.
    const char line_end = end < bytes.size() ? bytes[end] : '\0';
    const bool crlf = line_end == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
    take(ListLineText(bytes.substr(pos, end - pos), max_length, scratch.data()));
    pos = end;
    if (pos == bytes.size()) break;
    pos += crlf ? 2 : 1;
  }
}

// Where the first line of bytes that begins at offset or later begins, by
// the rules above: bytes.size() when none does.
inline std::size_t ListLineStartFrom(std::string_view bytes, std::size_t offset) {
  if (offset == 0) return 0;
  std::size_t end = std::min(bytes.find('\r', offset - 1), bytes.find('\n', offset - 1));
  if (end == std::string_view::npos) return bytes.size();
  if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ++end;
  return end + 1;
}

// Where the last line of bytes that begins before offset (at least 1)
// begins: 0 when it is the first.
inline std::size_t ListLineStartBefore(std::string_view bytes, std::size_t offset) {
  while (offset >= 2) {
    const std::size_t cr = bytes.rfind('\r', offset - 2);
    const std::size_t lf = bytes.rfind('\n', offset - 2);
    if (cr == std::string_view::npos && lf == std::string_view::npos) return 0;
    const std::size_t end = cr == std::string_view::npos ? lf : lf == std::string_view::npos ? cr : std::max(cr, lf);
    // Between the two bytes of a CR LF no line begins.
    if (bytes[end] != '\r' || bytes[end + 1] != '\n') return end + 1;
    offset = end + 1;
  }
  return 0;
}

}  // namespace kaldrex
