#pragma once
// Terminal control strings the backend sends itself, beside curses' own
// screen updates, always through tputs so that padding is honoured and never
// shown. Only terminfo_strings.cpp includes <term.h>, whose capability macros
// (lines, columns, bell, ...) would clash with ordinary names.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "terminal/escape_decoder.h"

namespace kaldrex {

enum class TerminalType {
  kUsable,               // described, and can address the cursor
  kNotSet,               // TERM is not set, or empty
  kNotDescribed,         // no terminfo entry for TERM (or none curses can use)
  kCannotMoveTheCursor,  // a hard-copy terminal, TERM=dumb
};

// What the description of the terminal named by TERM allows. Asked before
// curses takes over, since a failed takeover leaves memory behind that
// nothing can free.
TerminalType CheckTerminalType(int fd);

// The strings that turn bracketed paste on and off (bracketed_paste.h), as
// the description has them, or the plain ones for a terminal of a family
// known to take them; both empty for any other terminal. Asked once curses
// holds the terminal; term is the value of TERM.
struct PasteSwitches {
  std::string On;
  std::string Off;
};
PasteSwitches BracketedPasteSwitches(std::string_view term);

// Writes a terminal string to standard output through tputs (nothing for an
// empty one); the caller flushes.
void PutTerminalString(const std::string& capability);

// Keeps curses from switching between the terminal's own screen and the
// alternate one, and brings the terminal back from the alternate screen
// curses switched to when it started; called after the first refresh, it
// leaves the program drawing on the terminal's own screen, where its last
// screen stays visible after it ends.
void StayOnTheOwnScreen();

// Writes the move of the cursor to a 0-based row and column to standard
// output; the caller flushes.
void PutCursorAddress(int row, int column);

// Plain attributes, the keypad back in its normal mode, a visible cursor,
// bracketed paste off (paste_off, which may be empty), and the cursor on a
// fresh line below a screen of screen_rows rows: what an interrupted or
// suspended run leaves for the shell. Prepared for a signal handler, which
// can call neither tputs nor wait out a delay: the padding is left out.
std::string InterruptedRunSequence(std::string_view paste_off, int screen_rows);

// A terminfo string without its delay specifications ($<5>, $<2*/>).
std::string WithoutDelays(std::string_view capability);

// The escape sequences of the keys the terminal description names. The
// keypad's keys beyond its corners and centre (ka2 kb1 kb3 kc2, kpZRO kpDOT,
// kpMUL kpADD kpSUB kpDIV kpCMA, as xterm's description has them) stand for
// what the PC keypad sends without NumLock: cursor keys, Insert and Delete,
// and their characters.
KeySequences DescribedKeySequences();

// The codes curses gives those keypad keys (codes beyond its KEY_ names,
// made for this terminal), and what each stands for. Asked once curses holds
// the terminal.
std::map<std::uint32_t, CursesInput> DescribedKeypadCodes();

}  // namespace kaldrex
