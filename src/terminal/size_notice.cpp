/*
 * Builds the notice by wrapping ever shorter wordings to the terminal's width and taking the first
 * that fits its height.
 */
#include "terminal/size_notice.h"

#include <algorithm>

#include "platform/cell_grid.h"
#include "text/word_wrap.h"

namespace kaldrex {

std::vector<std::string> SizeNoticeRows(int columns, int rows) {
  const std::string needed = std::to_string(kScreenColumns) + "x" + std::to_string(kLeastScreenRows);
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
    // An empty result counts as a wording that does not fit, so the next one is tried.
    std::vector<std::string> wrapped = WrapWords(text, width, LongWord::kRefuse);
    if (!wrapped.empty() && wrapped.size() <= static_cast<std::size_t>(std::max(rows, 1))) return wrapped;
  }
  // Reached when even the bare size does not fit: 3 columns get "80x". A width of at least 1 keeps
  // the row from being empty.
  return {needed.substr(0, width)};
}

}  // namespace kaldrex
