#include "catalogue/list_file_lines.h"

#include <algorithm>

namespace kaldrex {

std::vector<std::string> SplitListLines(std::string_view bytes, std::size_t max_length) {
  const std::vector<std::string_view> views = SplitListLineViews(bytes, max_length);
  return {views.begin(), views.end()};
}

std::vector<std::string_view> SplitListLineViews(std::string_view bytes, std::size_t max_length) {
  if (const std::size_t mark = bytes.find(kEndOfFileMark); mark != std::string_view::npos) bytes = bytes.substr(0, mark);
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // Two plain compares a byte: find_first_of would search its set once per byte.
    const auto line_end = std::find_if(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.end(),
                                       [](char c) { return c == '\r' || c == '\n'; });
    const auto end = static_cast<std::size_t>(line_end - bytes.begin());
    lines.emplace_back(bytes.substr(pos, std::min(end - pos, max_length)));
    pos = end;
    if (pos == bytes.size()) break;
    const bool carriage_return = bytes[pos++] == '\r';
    if (carriage_return && pos < bytes.size() && bytes[pos] == '\n') ++pos;
  }
  return lines;
}

}  // namespace kaldrex
