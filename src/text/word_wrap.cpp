/*
 * Takes the words one by one and adds each to the open row, closing that row first when the word
 * and a blank no longer fit.
 */
#include "text/word_wrap.h"

#include <utility>

namespace kaldrex {

std::vector<std::string> WrapWords(std::string_view text, std::size_t width, LongWord long_word) {
  std::vector<std::string> rows;
  if (width == 0) return rows;  // no row could hold a character
  std::string row;
  const auto finish_row = [&] {
    if (!row.empty()) rows.push_back(std::exchange(row, {}));
  };
  for (std::size_t pos = 0; pos < text.size();) {
    if (text[pos] == ' ') {
      ++pos;
      continue;
    }
    // For the last word find returns npos, and substr cuts the oversized count down to the end of
    // the text.
    std::string_view word = text.substr(pos, text.find(' ', pos) - pos);
    pos += word.size();
    // Drops the rows already built as well.
    if (word.size() > width && long_word == LongWord::kRefuse) return {};
    if (!row.empty() && row.size() + 1 + word.size() > width) finish_row();
    // With width 4, "abcdefghij" gives the rows "abcd" and "efgh" and leaves "ij" in the open row.
    while (word.size() > width) {
      finish_row();
      rows.emplace_back(word.substr(0, width));
      word.remove_prefix(width);
    }
    if (!row.empty()) row += ' ';
    row += word;
  }
  finish_row();
  return rows;
}

}  // namespace kaldrex
