#pragma once
// Breaking text into rows between words, for notices that must fit a width.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kaldrex {

// What to do with a word wider than a row.
enum class LongWord {
  kCut,     // it fills rows of its own, the last piece starting the next row
  kRefuse,  // the text does not fit: no rows at all
};

// The words of text (runs between blanks) in rows of at most width
// characters, as many on a row as fit, one blank between two. Nothing for a
// text of blanks only, or
// a width of 0.
std::vector<std::string> WrapWords(std::string_view text, std::size_t width, LongWord long_word);

}  // namespace kaldrex
