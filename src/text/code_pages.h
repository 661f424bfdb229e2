#pragma once
// Single-byte code pages besides the PC's own (cp437.h), code by code.

#include <cstdint>

namespace kaldrex {

// U+FFFD: a code that stands for no character, or one that cannot be told.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Code page 850, the multilingual PC set: 0x00-0x7F as in code page 437.
char32_t Cp850ToUnicode(std::uint8_t code);

// Windows-1252: 0x00-0x7F are ASCII, 0xA0-0xFF Latin-1; the five codes
// 0x81 0x8D 0x8F 0x90 0x9D stand for nothing.
char32_t Windows1252ToUnicode(std::uint8_t code);

}  // namespace kaldrex
