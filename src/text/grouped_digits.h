#pragma once
// A count written with a comma between groups of three digits.

#include <cstddef>
#include <string>

namespace kaldrex {

// 100000 as "100,000".
std::string GroupedDigits(std::size_t value);

}  // namespace kaldrex
