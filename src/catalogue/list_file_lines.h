#pragma once
// The line rules of the list file, shared by the catalogue reader and the
// browse screen: a line ends at a carriage return, a line feed, or the pair of
// them; the data ends at its end or at the first Ctrl-Z (26); each line keeps
// its first max_length characters.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kaldrex {

inline constexpr std::size_t kListLineLength = 80;
inline constexpr char kEndOfFileMark = 26;

std::vector<std::string> SplitListLines(std::string_view bytes, std::size_t max_length = kListLineLength);

// The same lines as views into bytes, for readers that copy out only parts.
std::vector<std::string_view> SplitListLineViews(std::string_view bytes, std::size_t max_length = kListLineLength);

}  // namespace kaldrex
