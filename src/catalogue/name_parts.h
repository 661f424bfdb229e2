#pragma once
// A file name's two parts: before and after its last dot.

#include <string_view>

namespace kaldrex {

struct NameParts {
  std::string_view Stem;
  std::string_view Extension;
  bool HasDot = false;
};

constexpr NameParts SplitName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}, false};
  return {name.substr(0, dot), name.substr(dot + 1), true};
}

}  // namespace kaldrex
