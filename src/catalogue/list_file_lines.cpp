/*
 * Gathers list-file lines into strings that outlast the bytes.
 */
#include "catalogue/list_file_lines.h"

namespace kaldrex {

std::vector<std::string> SplitListLines(std::string_view bytes, std::size_t max_length) {
  std::vector<std::string> lines;
  // Each line is copied, as a converted one's view points into reused scratch.
  ForEachListLine(bytes, max_length, [&lines](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

}  // namespace kaldrex
