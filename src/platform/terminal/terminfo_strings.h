#pragma once
// Terminal control strings the backend sends itself, beside curses' own
// screen updates. Only terminfo_strings.cpp includes <term.h>, whose
// capability macros (lines, columns, bell, ...) would clash with ordinary names.

#include <string>

namespace kaldrex {

// True when the terminal named by TERM has a description curses can use.
// Asked before curses takes over, since a failed takeover leaves memory
// behind that nothing can free.
bool TerminalDescriptionFound(int fd);

// Keeps curses from switching between the terminal's own screen and the
// alternate one, and returns what brings the terminal back from the
// alternate screen curses switched to when it started; written after the
// first refresh, it leaves the program drawing on the terminal's own screen,
// where its last screen stays visible after it ends.
std::string StayOnTheOwnScreen();

// Moves the cursor to a 0-based row and column.
std::string CursorAddress(int row, int column);

// Plain attributes, the keypad back in its normal mode, a visible cursor,
// and the cursor on a fresh line below a 25-row screen: what an
// interrupted run leaves for the shell.
std::string InterruptedRunSequence();

}  // namespace kaldrex
