#pragma once
// What a terminal too small for the screen (80x24) shows instead: a notice
// that fits the terminal, broken into rows between words, shortened when the
// full text does not fit, and saying how to leave.

#include <string>
#include <vector>

namespace kaldrex {

// The rows of the notice for a terminal of columns x rows (each at most
// columns wide, at most rows of them).
std::vector<std::string> SizeNoticeRows(int columns, int rows);

}  // namespace kaldrex
