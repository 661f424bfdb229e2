#pragma once
// What the batch modes ask of a stream they write to: whether a person reads
// it on a terminal, and how wide that terminal is. Asked through this, so
// that what a terminal gets can be tested without one.

namespace kaldrex {

class StreamTerminal {
 public:
  virtual ~StreamTerminal() = default;
  virtual bool IsTerminal() const = 0;
  // The terminal's width in columns now (it may be resized while the program
  // runs); 0 when the stream is no terminal or the width is not known.
  virtual int Columns() const = 0;
};

}  // namespace kaldrex
