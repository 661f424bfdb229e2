#pragma once
// A stream that is whatever the test says: a terminal of Width columns, or
// no terminal at all.

#include "platform/stream_terminal.h"

namespace kaldrex::testing {

class FixedStreamTerminal : public StreamTerminal {
 public:
  explicit FixedStreamTerminal(int width = 80, bool terminal = true) : Width(width), Terminal(terminal) {}
  bool IsTerminal() const override { return Terminal; }
  int Columns() const override { return Terminal ? Width : 0; }

  int Width;
  bool Terminal;
};

}  // namespace kaldrex::testing
