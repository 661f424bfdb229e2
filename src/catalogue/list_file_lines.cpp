#include "catalogue/list_file_lines.h"

namespace kaldrex {

std::vector<std::string> SplitListLines(std::string_view bytes, std::size_t max_length) {
  const std::vector<std::string_view> views = SplitListLineViews(bytes, max_length);
  return {views.begin(), views.end()};
}

std::vector<std::string_view> SplitListLineViews(std::string_view bytes, std::size_t max_length) {
  std::vector<std::string_view> lines;
  ForEachListLine(bytes, max_length, [&lines](std::string_view line) { lines.push_back(line); });
  return lines;
}

}  // namespace kaldrex
