#pragma once
// Every pop-up window, and the frameless browse window, is yellow on black;
// pop-ups have the solid frame.

#include <cstdint>

namespace kaldrex {

inline constexpr int kPopupText = 14;       // yellow
inline constexpr int kPopupBackground = 0;  // black
inline constexpr int kPopupFrame = 4;
inline constexpr int kNoFrame = 0;
// The same colours as one cell attribute, for direct video.
inline constexpr std::uint8_t kPopupAttribute = kPopupText + 16 * kPopupBackground;

}  // namespace kaldrex
