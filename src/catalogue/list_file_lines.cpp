#include "catalogue/list_file_lines.h"

#include <algorithm>

namespace kaldrex {

std::vector<std::string> SplitListLines(std::string_view bytes, std::size_t max_length) {
  if (const std::size_t mark = bytes.find(kEndOfFileMark); mark != std::string_view::npos) bytes = bytes.substr(0, mark);
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t end = std::min(bytes.find_first_of("\r\n", pos), bytes.size());
    lines.emplace_back(bytes.substr(pos, std::min(end - pos, max_length)));
    pos = end;
    if (pos == bytes.size()) break;
    const bool carriage_return = bytes[pos++] == '\r';
    if (carriage_return && pos < bytes.size() && bytes[pos] == '\n') ++pos;
  }
  return lines;
}

}  // namespace kaldrex
