#pragma once
// Hexadecimal digits as the program writes them: 0-9 and upper-case A-F.

namespace kaldrex {

// The digit for the low four bits of value.
constexpr char HexDigit(unsigned value) { return "0123456789ABCDEF"[value & 0xFu]; }

}  // namespace kaldrex
