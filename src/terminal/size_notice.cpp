#include "terminal/size_notice.h"

#include <algorithm>
#include <sstream>

#include "platform/cell_grid.h"

namespace kaldrex {

namespace {

// The words broken into rows of at most width; nothing when a word is wider.
std::vector<std::string> Wrap(const std::string& text, std::size_t width) {
  std::vector<std::string> rows;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    if (word.size() > width) return {};
    if (!rows.empty() && rows.back().size() + 1 + word.size() <= width) {
      rows.back() += " " + word;
    } else {
      rows.push_back(word);
    }
  }
  return rows;
}

}  // namespace

std::vector<std::string> SizeNoticeRows(int columns, int rows) {
  const std::string needed = std::to_string(kScreenColumns) + "x" + std::to_string(kScreenRows);
  const std::string actual = std::to_string(columns) + "x" + std::to_string(rows);
  const std::string texts[] = {
      "KALDREX needs a terminal of " + needed + " or more; this one is " + actual +
          ". Make it larger to go on, or press Ctrl-C to quit.",
      "KALDREX needs " + needed + "; this is " + actual + ". Enlarge it, or Ctrl-C to quit.",
      "Needs " + needed + ". Ctrl-C quits.",
      needed + " needed",
      needed,
  };
  const std::size_t width = static_cast<std::size_t>(std::max(columns, 1));
  for (const std::string& text : texts) {
    std::vector<std::string> wrapped = Wrap(text, width);
    if (!wrapped.empty() && wrapped.size() <= static_cast<std::size_t>(std::max(rows, 1))) return wrapped;
  }
  return {needed.substr(0, width)};
}

}  // namespace kaldrex
