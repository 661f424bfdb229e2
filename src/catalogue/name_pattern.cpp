/*
 * Splits pattern and name at their last dots and compares the halves separately, left to right
 * with no backtracking.
 */
#include "catalogue/name_pattern.h"

#include "catalogue/name_parts.h"
#include "text/ascii.h"

namespace kaldrex {
namespace {

bool MatchesPart(std::string_view pattern, std::string_view part) {
  std::size_t at = 0;
  for (const char p : pattern) {
    if (p == '*') return true;
    if (p == '?') {
      if (at < part.size()) ++at;
      continue;
    }
    if (at == part.size() || AsciiUpperCase(part[at]) != AsciiUpperCase(p)) return false;
    ++at;
  }
  // Leftover characters fail the match: "AB" rejects "ABC".
  return at == part.size();
}

}  // namespace

bool MatchesNamePattern(std::string_view pattern, std::string_view name) {
  const NameParts wanted = SplitName(pattern);
  const NameParts given = SplitName(name);
  // The reverse may pass: "A.*" matches "A", whose extension is empty.
  if (!wanted.HasDot && given.HasDot) return false;
  return MatchesPart(wanted.Stem, given.Stem) && MatchesPart(wanted.Extension, given.Extension);
}

}  // namespace kaldrex
