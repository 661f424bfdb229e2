#pragma once
// Bracketed paste: a terminal that was asked for it sends pasted text between
// a start and an end marker, so that a paste can be told from typing and
// never reads as keys. The switches come from the terminal's description
// (its extended capabilities BE and BD) where it names them; where it does
// not, the terminal types known to understand the plain switches get those,
// and any other terminal is not asked (a paste there reads as typing).

#include <chrono>
#include <cstddef>
#include <string_view>

namespace kaldrex {

inline constexpr std::string_view kPasteStart = "\x1b[200~";
inline constexpr std::string_view kPasteEnd = "\x1b[201~";
inline constexpr std::string_view kPlainPasteOn = "\x1b[?2004h";
inline constexpr std::string_view kPlainPasteOff = "\x1b[?2004l";

// Only a one-line text field takes a paste in: of a longer paste the rest is
// read and dropped, so a paste costs this much memory at most.
inline constexpr std::size_t kPasteKeptBytes = 4096;

// A terminal sends a paste as one burst. A gap this long inside one ends it,
// so that an end marker that never comes does not swallow the keys typed
// after it.
inline constexpr std::chrono::milliseconds kPasteGapLimit{1000};

// True for the terminal types known to understand the plain switches: xterm,
// tmux, screen, rxvt, alacritty, foot, kitty, st, wezterm, vte, konsole and
// their variants (a TERM of that name, or that name and a '-' or '.' suffix,
// as xterm-256color or screen.xterm-256color).
bool TermFamilyTakesBracketedPaste(std::string_view term);

}  // namespace kaldrex
