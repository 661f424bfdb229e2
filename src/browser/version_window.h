#pragma once
// The version window: shown for two seconds over the browse screen, which it
// gives back when it closes. No key is read meanwhile.

#include "screen/screen.h"

namespace kaldrex {

inline constexpr int kVersionShowMs = 2000;

void ShowVersion(Screen& screen);

}  // namespace kaldrex
