/*
 * Decides from the TERM name alone, by a case-sensitive match against a fixed list.
 */
#include "terminal/bracketed_paste.h"

#include <array>

namespace kaldrex {

namespace {

constexpr std::array<std::string_view, 11> kFamilies = {"xterm", "tmux", "screen",  "rxvt", "alacritty", "foot",
                                                        "kitty", "st",   "wezterm", "vte",  "konsole"};

}  // namespace

bool TermFamilyTakesBracketedPaste(std::string_view term) {
  for (const std::string_view family : kFamilies) {
    if (!term.starts_with(family)) continue;
    if (term.size() == family.size()) return true;
    // The size check above keeps this index in range; "stterm" begins with "st" but is turned down
    // here for its 't'.
    const char after = term[family.size()];
    if (after == '-' || after == '.') return true;
  }
  return false;
}

}  // namespace kaldrex
