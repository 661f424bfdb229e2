#pragma once
// LMBCS, the multi-byte character set of the release-3 worksheet formats, as
// far as a description needs it:
//   0x20-0x7F          ASCII
//   0x80-0xFF          a character of the file's default group; group 1 is
//                      code page 850 (the only one this decoder knows)
//   0x01 c             c in group 1, code page 850
//   0x0F c             the control character c - 0x20 (c from 0x20 to 0x3F),
//                      so 0F 2D 0F 2A is CR LF
//   0x14 hi lo         the Unicode character hi * 256 + lo
//   0x10-0x13 x y      a character of an East Asian double-byte group
//   other 0x02-0x1F c  a character of another single-byte group
// Characters of the groups this decoder does not know, and sequences cut
// short, become U+FFFD. A NUL ends the text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kaldrex {

// The group of the release-3 formats' high bytes that this decoder knows.
inline constexpr std::uint8_t kLmbcsGroupCp850 = 1;

// The characters of bytes, at most max_characters of them; group is the
// file's default group.
std::u32string DecodeLmbcs(std::string_view bytes, std::uint8_t group, std::size_t max_characters);

}  // namespace kaldrex
