#pragma once
// The help window (F1, or ? where nothing is typed): the keys of the screen
// it was opened on, then the ones every screen takes, in a notice that any
// key closes.

#include <string>
#include <vector>

#include "screen/screen.h"

namespace kaldrex {

// keys: a line each, the key in the first nine columns.
void ShowKeyHelp(Screen& screen, const std::vector<std::string>& keys);

}  // namespace kaldrex
