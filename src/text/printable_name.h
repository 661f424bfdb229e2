#pragma once
// File names shown in messages. A name on disk may hold any byte but '/' and
// NUL; written as it is, it could move the cursor or switch the terminal's
// modes. Here every byte that is a control character (C0, DEL, or the UTF-8
// form of a C1 control) or not part of valid UTF-8 is written as \xNN.

#include <string>
#include <string_view>

namespace kaldrex {

std::string PrintableName(std::string_view name);

// The same with every backslash doubled, so that the bytes can be had back
// from the text: \xNN stands for the byte NN and \\ for a backslash, and
// every other character for itself. For fields that other programs read.
std::string ReversibleText(std::string_view text);

}  // namespace kaldrex
