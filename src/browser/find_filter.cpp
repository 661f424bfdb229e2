/*
 * Finds the catalogue lines that hold a typed text. The index joins the folded fields of the lines
 * into one string and remembers where each line begins, so a test is a plain substring search. The
 * filter folds the text the same way and keeps a stack of match lists for growing starts of it.
 * The matches can then be copied into a listing of their own. The filter refers to the index,
 * which must outlive it.
 */
#include "browser/find_filter.h"

#include <algorithm>

#include "catalogue/list_file.h"
#include "text/ascii.h"
#include "text/utf8_cp437.h"

namespace kaldrex {

namespace {

// With this byte between the fields, a match cannot run from the end of one field into the start
// of the next.
constexpr char kFieldEnd = '\0';  // never typed: the find field takes no control characters

// Folds what out holds from at on, and ends the field.
void EndFolded(std::string& out, std::size_t at) {
  for (std::size_t k = at; k < out.size(); ++k) out[k] = AsciiUpperCase(out[k]);
  out.push_back(kFieldEnd);
}

void AppendFolded(std::string& out, std::string_view text) {
  const std::size_t at = out.size();
  out.append(text);
  EndFolded(out, at);
}

// Names on disk are UTF-8, what is typed is CP437: converted in place, with
// no string of its own.
void AppendFoldedUtf8(std::string& out, std::string_view utf8) {
  const std::size_t at = out.size();
  // Makes room for as many bytes as the input has; the second resize cuts that to the length the
  // conversion returns. An accented e, for example, takes two bytes in UTF-8 and one in CP437.
  out.resize(at + utf8.size());
  out.resize(at + Utf8ToCp437(utf8, out.data() + at, utf8.size()));
  EndFolded(out, at);
}

std::string_view WithoutTrailingBlanks(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

}  // namespace

std::string FoldedText(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = AsciiUpperCase(c);
  return folded;
}

FindIndex::FindIndex(const CatalogueListing& listing, const std::vector<std::string_view>& real_names) {
  const std::size_t count = static_cast<std::size_t>(std::max(listing.BrowseCount, 0));
  Starts_.reserve(count + 1);
  std::size_t real_bytes = 0;
  for (const std::string_view name : real_names) real_bytes += name.size();
  Fields_.reserve(listing.LineBytes.size() + real_bytes + count * 3);
  for (std::size_t k = 0; k < count; ++k) {
    Starts_.push_back(Fields_.size());
    const std::string_view line = listing.Line(k);
    AppendFolded(Fields_, NameColumn(line));
    AppendFolded(Fields_, WithoutTrailingBlanks(DescriptionColumns(line)));
    AppendFoldedUtf8(Fields_, k < real_names.size() ? real_names[k] : std::string_view{});
  }
  // The closing entry gives the last line an end at Starts_[line + 1] like the others. An empty
  // listing gets it too, so LineCount is then 1 - 1 = 0.
  Starts_.push_back(Fields_.size());
}

bool FindIndex::LineHolds(std::uint32_t line, std::string_view folded_text) const {
  const std::string_view fields = std::string_view(Fields_).substr(Starts_[line], Starts_[line + 1] - Starts_[line]);
  return fields.find(folded_text) != std::string_view::npos;
}

void FindFilter::SetText(std::string_view text) {
  // Going from "ABC" to "AX" keeps one character: the levels of length 3 and 2 are dropped, and
  // "AX" is searched among the matches of "A" if that level exists. An empty text drops all
  // levels.
  std::size_t kept = 0;  // how much of the old text the new one starts with
  while (kept < Text_.size() && kept < text.size() && Text_[kept] == text[kept]) ++kept;
  while (!Levels_.empty() && Levels_.back().Length > kept) Levels_.pop_back();
  Text_.assign(text);
  // After a backspace the level for the shorter text is often still there and is used as it is. A
  // pasted text made only one level, so shortening it searches again.
  if (Text_.empty() || (!Levels_.empty() && Levels_.back().Length == Text_.size())) return;

  const std::string folded = FoldedText(Text_);
  Level level{Text_.size(), {}};
  if (Levels_.empty()) {
    const std::uint32_t count = static_cast<std::uint32_t>(Index_.LineCount());
    for (std::uint32_t line = 0; line < count; ++line)
      if (Index_.LineHolds(line, folded)) level.Matches.push_back(line);
  } else {
    // A line that holds the longer text also holds its start, so no line outside these matches can
    // be missed. The order stays ascending.
    for (const std::uint32_t line : Levels_.back().Matches)
      if (Index_.LineHolds(line, folded)) level.Matches.push_back(line);
  }
  Levels_.push_back(std::move(level));
}

CatalogueListing ListingOfLines(const CatalogueListing& listing, const std::vector<std::uint32_t>& lines) {
  CatalogueListing kept;
  kept.LineStarts.reserve(lines.size() + 1);
  for (const std::uint32_t line : lines) {
    const std::string_view text = listing.Line(line);
    kept.LineStarts.push_back(static_cast<std::uint32_t>(kept.LineBytes.size()));
    kept.LineBytes += text;
    // Added unrounded, so 1,536 bytes count as 1.5; the report rounds only the total.
    kept.TotalK += static_cast<double>(ParseSizeColumn(text)) / 1024.0;
  }
  kept.LineStarts.push_back(static_cast<std::uint32_t>(kept.LineBytes.size()));
  kept.BrowseCount = static_cast<int>(lines.size());
  kept.ListDirText = listing.ListDirText;
  kept.ListDateText = listing.ListDateText;
  return kept;
}

}  // namespace kaldrex
