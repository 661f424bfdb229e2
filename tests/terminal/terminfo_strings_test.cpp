/*
 * Checks, from one table of capability strings, that WithoutDelays cuts out terminfo padding marks
 * and keeps all other text.
 */
#include <gtest/gtest.h>

#include "terminal/terminfo_strings.h"

namespace kaldrex {
namespace {

TEST(TerminfoStrings, DelaySpecificationsAreLeftOutAndNothingElse) {
  // A mark needs both a number and the closing bracket, so $<>, $<x> and the unclosed $<12 must
  // come back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"\x1b[%i%p1%d;%p2%dH$<5>", "\x1b[%i%p1%d;%p2%dH"},  // vt100's cup
      {"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"},
      {"$<2.5*/>\x1b[K", "\x1b[K"},
      {"\x1b[1m$<2/>x$<3*>", "\x1b[1mx"},
      {"$5", "$5"},
      {"$<>", "$<>"},
      {"$<x>", "$<x>"},
      {"$<12", "$<12"},
      {"", ""},
  };
  for (const auto& [capability, expected] : cases) EXPECT_EQ(WithoutDelays(capability), expected) << capability;
}

}  // namespace
}  // namespace kaldrex
