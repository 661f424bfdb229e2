#pragma once
// The program's version number, set once in the build (the project version).

#include <string_view>

namespace kaldrex {

inline constexpr std::string_view kVersionNumber = KALDREX_VERSION;

}  // namespace kaldrex
