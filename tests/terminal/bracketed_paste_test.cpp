/*
 * Checks which TERM names are taken to understand bracketed paste, using a table of names and
 * expected answers.
 */
#include "terminal/bracketed_paste.h"

#include <gtest/gtest.h>

namespace kaldrex {
namespace {

TEST(BracketedPaste, ThePlainSwitchesGoToTheKnownFamiliesAndTheirVariantsOnly) {
  // "xtermish" and "stv52" begin with accepted names, so a bare prefix match would fail here; the
  // accepted variants go on with '-' or '.'.
  const std::pair<const char*, bool> cases[] = {
      {"xterm", true},
      {"xterm-256color", true},
      {"xterm-kitty", true},
      {"tmux-256color", true},
      {"screen", true},
      {"screen.xterm-256color", true},
      {"rxvt-unicode-256color", true},
      {"alacritty", true},
      {"foot-extra", true},
      {"st-256color", true},
      {"wezterm", true},
      {"vte-256color", true},
      {"stv52", false},
      {"xtermish", false},
      {"sun", false},
      {"vt100", false},
      {"vt220", false},
      {"linux", false},
      {"dumb", false},
      {"", false},
  };
  for (const auto& [term, takes] : cases) EXPECT_EQ(TermFamilyTakesBracketedPaste(term), takes) << term;
}

}  // namespace
}  // namespace kaldrex
