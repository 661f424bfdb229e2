#include "catalogue/name_pattern.h"

namespace kaldrex {
namespace {

char Folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool MatchesPart(std::string_view pattern, std::string_view part) {
  std::size_t at = 0;
  for (const char p : pattern) {
    if (p == '*') return true;
    if (p == '?') {
      if (at < part.size()) ++at;
      continue;
    }
    if (at == part.size() || Folded(part[at]) != Folded(p)) return false;
    ++at;
  }
  return at == part.size();
}

struct Parts {
  std::string_view stem;
  std::string_view extension;
  bool has_dot;
};

Parts Split(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}, false};
  return {name.substr(0, dot), name.substr(dot + 1), true};
}

}  // namespace

bool MatchesNamePattern(std::string_view pattern, std::string_view name) {
  const Parts wanted = Split(pattern);
  const Parts given = Split(name);
  if (!wanted.has_dot && given.has_dot) return false;
  return MatchesPart(wanted.stem, given.stem) && MatchesPart(wanted.extension, given.extension);
}

}  // namespace kaldrex
