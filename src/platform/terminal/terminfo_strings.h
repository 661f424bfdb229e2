#pragma once
// Terminal control strings the backend sends itself, beside curses' own
// screen updates. Only terminfo_strings.cpp includes <term.h>, whose
// capability macros (lines, columns, bell, ...) would clash with ordinary names.

#include <string>

namespace kaldrex {

// Brings the terminal back from the alternate screen curses switched to, and
// keeps curses from switching again, so that the program draws on the
// terminal's own screen and its last screen stays visible after it ends.
// Call after the first refresh, with everything curses wrote flushed.
void LeaveAlternateScreenForGood(int fd);

// Moves the cursor to a 0-based row and column.
std::string CursorAddress(int row, int column);

// Plain attributes, the keypad back in its normal mode, a visible cursor,
// and the cursor on a fresh line below a 25-row screen: what an
// interrupted run leaves for the shell.
std::string InterruptedRunSequence();

}  // namespace kaldrex
