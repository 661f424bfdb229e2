// A terminal the full-screen program cannot use is refused with a message on
// that same terminal, naming TERM and what to do instead. TERM may hold anything, so the message
// holds its printable form: a raw query such as ESC [ 6 n would have the
// terminal type its answer into the shell.

#include <gtest/gtest.h>

#include <string>

#include "support/subprocess.h"

namespace kaldrex {
namespace {

using testing::ProcessResult;
using testing::RunProgramBinary;

TEST(TerminalRefusal, SaysWhatIsWrongWithTermInItsPrintableFormAndWhatToDo) {
  const std::string advice = "; try TERM=xterm-256color, or the batch modes --update and --report.";
  struct Case {
    std::string Term;
    std::string Message;
  };
  const Case cases[] = {
      {"dumb", "KALDREX cannot use this terminal (TERM=dumb): it cannot move the cursor"},
      {"", "KALDREX needs the terminal's type, but TERM is not set"},
      {"no-such-terminal", "KALDREX finds no terminfo entry for TERM=no-such-terminal"},
      {"xterm\x1B[6n", "KALDREX finds no terminfo entry for TERM=xterm\\x1B[6n"},
      {"\x1B]0;x\x07vt100", "KALDREX finds no terminfo entry for TERM=\\x1B]0;x\\x07vt100"},
      {"vt\xC2\x9B"
       "6n",
       "KALDREX finds no terminfo entry for TERM=vt\\xC2\\x9B6n"},  // CSI as a C1 control in UTF-8
  };
  for (const Case& c : cases) {
    const ProcessResult result = RunProgramBinary({}, {.Environment = {{"TERM", c.Term}}, .OnTerminal = true});
    EXPECT_EQ(result.Status, 1) << c.Message;
    EXPECT_NE(result.Out.find("kaldrex: " + c.Message + advice + "\r\n"), std::string::npos) << result.Out;
    EXPECT_EQ(result.Out.find('\x1B'), std::string::npos) << c.Message;
    EXPECT_EQ(result.Out.find('\x07'), std::string::npos) << c.Message;
    EXPECT_EQ(result.Out.find("\xC2\x9B"), std::string::npos) << c.Message;
  }
}

}  // namespace
}  // namespace kaldrex
