#pragma once
// The line rules of the list file, shared by the catalogue reader and the
// browse screen: a line ends at a carriage return, a line feed, or the pair of
// them; the data ends at its end or at the first Ctrl-Z (26); each line keeps
// its first max_length characters.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kaldrex {

inline constexpr std::size_t kListLineLength = 80;
inline constexpr char kEndOfFileMark = 26;

std::vector<std::string> SplitListLines(std::string_view bytes, std::size_t max_length = kListLineLength);

// The same lines as views into bytes, for readers that copy out only parts.
std::vector<std::string_view> SplitListLineViews(std::string_view bytes, std::size_t max_length = kListLineLength);

// Calls take(line) for each of the same lines in turn, views into bytes, for
// readers that want no table of the lines.
template <class Take>
void ForEachListLine(std::string_view bytes, std::size_t max_length, Take&& take) {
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
    take(bytes.substr(pos, std::min(end - pos, max_length)));
    pos = end;
    if (pos == bytes.size()) break;
    const bool carriage_return = bytes[pos++] == '\r';
    if (carriage_return && pos < bytes.size() && bytes[pos] == '\n') ++pos;
  }
}

}  // namespace kaldrex
