#pragma once
// Date text: exactly 8 characters MM-DD-YY, each number two digits with a
// leading zero below 10, the year by its last two digits.

#include <cstdint>
#include <string>

namespace kaldrex {

// Any value is accepted: month 0 or 13, day 0 are written like any other
// number; each value is taken modulo 100 (the remainder counted upwards from
// 0, so year -1 gives 99 and a month of 123 gives 23).
std::string FormatDateText(std::int32_t month, std::int32_t day, std::int32_t year);

}  // namespace kaldrex
