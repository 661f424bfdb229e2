#pragma once
// The help window of the browse screen (F1 or ?): every key it takes, the
// find field's among them.

#include <string>
#include <vector>

#include "screen/screen.h"

namespace kaldrex {

// The window's lines.
const std::vector<std::string>& BrowseHelpLines();

// Shows the keys over the browse screen until any key.
void ShowBrowseHelp(Screen& screen);

}  // namespace kaldrex
