// A terminal the full-screen program cannot use is refused with a message on
// that same terminal, naming TERM. TERM may hold anything, so the message
// holds its printable form: a raw query such as ESC [ 6 n would have the
// terminal type its answer into the shell.

#include <gtest/gtest.h>

#include <string>

#include "support/subprocess.h"

namespace kaldrex {
namespace {

using testing::ProcessResult;
using testing::RunProgramBinary;

TEST(TerminalRefusal, NamesTermInItsPrintableForm) {
  struct Case {
    std::string Term;
    std::string Shown;
  };
  const Case cases[] = {
      {"dumb", "dumb"},
      {"xterm\x1B[6n", "xterm\\x1B[6n"},
      {"\x1B]0;x\x07vt100", "\\x1B]0;x\\x07vt100"},
      {"vt\xC2\x9B"
       "6n",
       "vt\\xC2\\x9B6n"},  // CSI as a C1 control in UTF-8
  };
  for (const Case& c : cases) {
    const ProcessResult result = RunProgramBinary({}, {.Environment = {{"TERM", c.Term}}, .OnTerminal = true});
    EXPECT_EQ(result.Status, 1) << c.Shown;
    EXPECT_NE(result.Out.find("kaldrex: KALDREX cannot use this terminal (TERM=" + c.Shown + ")."), std::string::npos)
        << result.Out;
    EXPECT_EQ(result.Out.find('\x1B'), std::string::npos) << c.Shown;
    EXPECT_EQ(result.Out.find('\x07'), std::string::npos) << c.Shown;
    EXPECT_EQ(result.Out.find("\xC2\x9B"), std::string::npos) << c.Shown;
  }
}

}  // namespace
}  // namespace kaldrex
