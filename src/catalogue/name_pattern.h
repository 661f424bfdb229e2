#pragma once
// File-name wildcards matched part by part: the name part (before the last
// dot) against the pattern's name part, the extension (after the last dot)
// against the pattern's extension, without regard to the case of a-z. In a
// part, '*' stands for whatever follows up to the end of the part (the rest
// of the pattern part is not looked at), '?' for one character or for none at
// the end of the part. A pattern without a dot matches names without one.

#include <string_view>

namespace kaldrex {

bool MatchesNamePattern(std::string_view pattern, std::string_view name);

}  // namespace kaldrex
