#pragma once
// The console device on a real terminal, through ncursesw.
//
// The 80x25 screen sits in the terminal's top-left corner, drawn on the
// terminal's own screen (not the alternate one), so the last screen stays
// visible after the program ends. Cells show through the CP437 glyph table,
// attributes as the terminal's colours (or as bold and reverse on a terminal
// without colours, or when NO_COLOR is set). A terminal smaller than 80x25
// shows a one-line notice instead until it is made large enough.
//
// The terminal is given back in its normal modes by Restore, by the
// destructor, and on SIGTERM, SIGHUP, SIGINT and SIGQUIT, which end the
// process with status 128 + the signal number. Only one backend can be open
// at a time.

#include <memory>
#include <string>
#include <string_view>

#include "platform/console_backend.h"

namespace kaldrex {

class TerminalBackend final : public ConsoleBackend {
 public:
  // Takes over the terminal on standard input and output. When they are not
  // a terminal, or the terminal cannot be used, returns nullptr and sets
  // error_message to a line for the user. Sets the program's locale from the
  // environment.
  static std::unique_ptr<TerminalBackend> Open(std::string& error_message);

  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;
  ~TerminalBackend() override;

  void Present(const CellGrid& cells, int cursor_column, int cursor_row, CursorShape cursor) override;
  // Reads the next key; keys are dropped while the terminal is too small,
  // except Ctrl-C. When there is no keyboard any more (end of input, or
  // after Restore), ends the run with ProgramExit 129, as a hangup would.
  KeyPress ReadKey() override;
  void Pause(int milliseconds) override;
  // One terminal bell at most between two key reads: a beep's tones and any
  // bell characters written with it ring once.
  void ToneOn(int frequency_hz) override;
  void ToneOff() override {}
  void Bell() override;
  bool IsMonochrome() const override;
  void Restore() override;
  void WriteAfterScreen(std::string_view line) override;

  struct State;

 private:
  TerminalBackend();
  bool Start(std::string& error_message);
  void Draw();
  void ShowSizeNotice(int columns, int rows);
  void Ring();

  std::unique_ptr<State> state_;
};

}  // namespace kaldrex
