#pragma once
// A framed notice for something the user must know (a file that could not be
// written, a report that could not be printed): yellow on black, frame style 4,
// a title, the lines of the message, and a key to go on.

#include <string>
#include <string_view>
#include <vector>

#include "screen/screen.h"

namespace kaldrex {

// Opens the notice centred on the screen, waits for any key, closes it.
// Lines longer than the screen allows are cut.
void ShowNotice(Screen& screen, std::string_view title, const std::vector<std::string>& lines);

}  // namespace kaldrex
