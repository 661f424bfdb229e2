#include "text/word_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kaldrex {
namespace {

struct WrapCase {
  std::string Text;
  std::size_t Width;
  LongWord Long;
  std::vector<std::string> Rows;
};

TEST(WordWrap, FillsEachRowAndCutsOrRefusesAWordTooWide) {
  using Rows = std::vector<std::string>;
  const WrapCase cases[] = {
      {"one two three", 7, LongWord::kCut, Rows{"one two", "three"}},
      {"one two three", 13, LongWord::kCut, Rows{"one two three"}},
      {"one two three", 12, LongWord::kRefuse, Rows{"one two", "three"}},
      // Runs of blanks, and blanks at either end, are no words.
      {"  a   b  ", 3, LongWord::kCut, Rows{"a b"}},
      {"   ", 5, LongWord::kCut, Rows{}},
      {"", 5, LongWord::kRefuse, Rows{}},
      // Only blanks separate: a tab stays inside its word.
      {"a\tb c", 3, LongWord::kCut, Rows{"a\tb", "c"}},
      // A word wider than a row fills rows of its own; its end starts the next.
      {"ab abcdefgh ij", 3, LongWord::kCut, Rows{"ab", "abc", "def", "gh", "ij"}},
      {"abcdef x", 3, LongWord::kCut, Rows{"abc", "def", "x"}},
      {"abcdefg x", 3, LongWord::kCut, Rows{"abc", "def", "g x"}},
      {"ab abcd", 3, LongWord::kRefuse, Rows{}},
      {"abc", 0, LongWord::kCut, Rows{}},
  };
  for (const WrapCase& c : cases) {
    EXPECT_EQ(WrapWords(c.Text, c.Width, c.Long), c.Rows)
        << '"' << c.Text << "\" in " << c.Width << (c.Long == LongWord::kCut ? ", cut" : ", refused");
  }
}

}  // namespace
}  // namespace kaldrex
