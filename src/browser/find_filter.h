#pragma once
// Find in the browse screen: which catalogue lines hold a text in their name,
// their description or their file's real name. ASCII letters match without
// regard to case; every other CP437 byte only itself.
//
// FindIndex keeps each line's three fields once, letters folded, so that a
// key typed costs one pass over the lines the text matched before: FindFilter
// narrows from the matches of the longest text it has kept that the new text
// starts with, and a text made shorter takes back the matches kept for it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_listing.h"

namespace kaldrex {

// The longest text the find field takes.
inline constexpr std::size_t kFindTextLength = 40;

class FindIndex {
 public:
  // real_names: one per catalogue line, or none at all (see line_real_names.h).
  FindIndex(const CatalogueListing& listing, const std::vector<std::string_view>& real_names);

  std::size_t LineCount() const { return Starts_.empty() ? 0 : Starts_.size() - 1; }
  // Whether catalogue line (from 0) holds text, as folded by FoldedText.
  bool LineHolds(std::uint32_t line, std::string_view folded_text) const;

 private:
  std::string Fields_;               // each line's fields folded, NUL between and after them
  std::vector<std::size_t> Starts_;  // where each line's fields begin; one more than there are lines
};

// text with its ASCII letters in one case, as the index keeps them.
std::string FoldedText(std::string_view text);

class FindFilter {
 public:
  explicit FindFilter(const FindIndex& index) : Index_(index) {}

  // The lines (from 0, in order) that hold text; an empty text holds no filter.
  void SetText(std::string_view text);
  const std::string& Text() const { return Text_; }
  bool Filtering() const { return !Text_.empty(); }
  // While Filtering.
  const std::vector<std::uint32_t>& Matches() const { return Levels_.back().Matches; }

 private:
  struct Level {
    std::size_t Length = 0;  // of the text's start these are the matches of
    std::vector<std::uint32_t> Matches;
  };

  const FindIndex& Index_;
  std::string Text_;
  std::vector<Level> Levels_;  // longer starts of Text_ further on
};

// The catalogue lines of listing (from 0) as a listing of their own, for the
// printed report: their count, the total of their sizes, the same bar texts.
CatalogueListing ListingOfLines(const CatalogueListing& listing, const std::vector<std::uint32_t>& lines);

}  // namespace kaldrex
