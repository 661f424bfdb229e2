#pragma once
// The console device on a real terminal, through ncursesw.
//
// The screen (80 columns, the terminal's rows) sits in its top-left corner, drawn on the
// terminal's own screen (not the alternate one), so the last screen stays
// visible after the program ends. Cells show through the CP437 glyph table,
// attributes as the terminal's colours (or as bold and reverse on a terminal
// without colours, or when NO_COLOR is set). A terminal smaller than 80x24
// shows a notice instead until it is made large enough. Every terminal
// control string goes out through tputs, padding included.
//
// Where the terminal is known to take it, bracketed paste is on while the
// program holds the terminal (bracketed_paste.h): a paste reads as one key,
// scan::kPaste, and TakePastedText gives its text.
//
// The terminal is given back in its normal modes (bracketed paste off) by
// Restore, by the destructor, and on the signals terminal_signals.h lists.
// The suspend key (Ctrl-Z) suspends the run as it would suspend a program in
// the shell's own modes; when the run goes on, the program's modes come back
// and the screen is drawn afresh at once, in a key wait or a pause as well.
// Ctrl-L does the same at any key wait (a full redraw, every cell, and the
// modes set again) and is no key for the program. Only one backend can be
// open at a time.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console_backend.h"
#include "terminal/escape_decoder.h"

namespace kaldrex {

class TerminalBackend;

struct TerminalOpening {
  std::unique_ptr<TerminalBackend> Backend;  // empty when the terminal cannot be used
  std::string Error;                         // then a line for the user
};

class TerminalBackend final : public ConsoleBackend, private CursesInputSource {
 public:
  // Takes over the terminal on standard input and output. Refuses when they
  // are not a terminal, or the terminal is unknown or cannot address the
  // cursor, without writing anything. Sets the program's locale from the
  // environment.
  static TerminalOpening Open();

  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;
  ~TerminalBackend() override;

  void Present(const CellGrid& cells, int cursor_column, int cursor_row, CursorShape cursor) override;
  // Reads the next key. Escape sequences that stand for no key the program
  // knows are dropped, as are keys typed while the terminal is too small
  // (except Ctrl-C), pastes included. When there is no keyboard any more (end of input, or
  // after Restore), ends the run with ProgramExit 129, as a hangup would.
  KeyPress ReadKey() override;
  void Pause(int milliseconds) override;
  // One terminal bell per beep: a tone that starts from silence rings it,
  // and so does the bell character.
  void ToneOn(int frequency_hz) override;
  void ToneOff() override;
  void Bell() override;
  bool IsMonochrome() const override;
  int Rows() const override;
  void Restore() override;
  void WriteAfterScreen(std::string_view line) override;
  std::string TakePastedText() override;
  // The terminal itself turns Ctrl-C into SIGINT meanwhile, which an
  // InterruptWatch takes; other keys stay in its input queue.
  void SetBreakTarget(CancelToken* token) override;

  struct State;

 private:
  TerminalBackend();
  std::optional<std::string> Start();
  std::optional<CursesInput> Read(std::chrono::milliseconds timeout) override;
  void Draw();
  // False while a run continued in the background waits for the
  // foreground; true once it has it (its modes set again, a redraw due).
  bool HasTheForeground();
  // Waits up to timeout for a byte in the wake pipe.
  void WaitForWake(std::chrono::milliseconds timeout);
  void TakeTerminalAgain();
  void TakeBackIfResumed();
  // Sets the bytes a signal handler writes to leave a screen of screen_rows rows.
  void PrepareLeaveBytes(int screen_rows);
  // Every cell drawn again: after a resize or a resume, and (with the modes
  // set again) for Ctrl-L.
  void Repaint();
  void RepaintAll();
  void Redraw();
  void ShowSizeNotice(int columns, int rows);
  void Ring();

  std::unique_ptr<State> State_;
};

}  // namespace kaldrex
