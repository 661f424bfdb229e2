#pragma once
// Hexadecimal digits as the program writes them: 0-9 and upper-case A-F.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kaldrex {

// The digit for the low four bits of value.
constexpr char HexDigit(unsigned value) { return "0123456789ABCDEF"[value & 0xFu]; }

// The last digits hexadecimal digits of value, zeros in front.
inline std::string HexDigits(std::uint64_t value, std::size_t digits) {
  std::string text(digits, '0');
  for (std::size_t i = digits; i-- > 0; value >>= 4) text[i] = HexDigit(static_cast<unsigned>(value & 0xF));
  return text;
}

}  // namespace kaldrex
