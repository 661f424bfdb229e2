#pragma once
// Checks the shape of a catalogue alias: prefix, '~', hex digits, extension.

#include <algorithm>
#include <string_view>

namespace kaldrex::testing {

inline bool IsAlias(std::string_view name, std::string_view prefix, std::string_view extension,
                    std::size_t digits = 2) {
  if (name.size() != prefix.size() + 1 + digits + extension.size()) return false;
  if (!name.starts_with(prefix) || name[prefix.size()] != '~' || !name.ends_with(extension)) return false;
  const std::string_view hex = name.substr(prefix.size() + 1, digits);
  return std::all_of(hex.begin(), hex.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

}  // namespace kaldrex::testing
