#pragma once
// The text console: one current text window on the shared cell array,
// a cursor inside it, output colours, standard output with wrap and scroll,
// and the keyboard, timer and speaker of the device behind it.
//
// Positions here are 1-based; the text window's corners are absolute, the
// cursor's are relative to the window.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cell_grid.h"
#include "platform/console_backend.h"

namespace kaldrex {

struct TextWindow {
  int Left = 1, Top = 1, Right = kScreenColumns, Bottom = kScreenRows;  // absolute, 1-based, inclusive
  int Width() const { return Right - Left + 1; }
  int Height() const { return Bottom - Top + 1; }
  friend bool operator==(const TextWindow&, const TextWindow&) = default;
};

// Whether a key wait gives the key that stands for a paste (scan::kPaste).
// Only a text field asks for it; everywhere else a paste is no key at all,
// so that pasted text can never run a command or answer a prompt.
enum class PasteKeys { kDrop, kDeliver };

// Whether a key wait hands over the device's resizes (scan::kResize).
enum class ResizeKeys {
  kSkip,    // the screen keeps its layout: a resize is not a key
  kReport,  // the caller lays the screen out again
};

class Console {
 public:
  // The screen starts with the rows the device has, the text window on all of it.
  explicit Console(ConsoleBackend& backend);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void SetTextWindow(int x1, int y1, int x2, int y2);
  void ClearTextWindow();
  void MoveCursor(int x, int y);
  int CursorColumn() const { return CursorX_; }
  int CursorRow() const { return CursorY_; }
  void SetForeground(int colour);
  void SetBackground(int colour);
  std::uint8_t TextAttribute() const { return Attribute_; }
  const TextWindow& Window() const { return Window_; }

  // Standard output at the cursor: CR, LF, backspace and bell act, every other
  // byte is shown as its CP437 glyph.
  void Write(std::string_view text);
  void WriteChar(std::uint8_t character);
  void WriteLine(std::string_view text = {});

  // Next key: its character code, or 0 and then (on the next call) its scan code.
  // Ctrl-C writes "^C" and a line end and ends the run (throws ProgramExit).
  // A paste is passed over, its text dropped, unless pastes asks for it;
  // a resize likewise unless resize asks for it.
  int WaitKey(PasteKeys pastes = PasteKeys::kDrop, ResizeKeys resize = ResizeKeys::kSkip);
  // What Ctrl-C at a key wait does: "^C" and a line end at the cursor, the
  // screen shown, and the end of the run (ProgramExit with the break status).
  [[noreturn]] void Break();
  // See ConsoleBackend::SetBreakTarget; BreakTarget below sets it for a scope.
  void SetBreakTarget(CancelToken* token) { Backend_.SetBreakTarget(token); }
  void Pause(int milliseconds);
  // The text of the paste the last scan::kPaste key stood for.
  std::string TakePastedText() { return Backend_.TakePastedText(); }
  void ToneOn(int frequency_hz) { Backend_.ToneOn(frequency_hz); }
  void ToneOff() { Backend_.ToneOff(); }

  // The screen both the console and direct video write.
  CellGrid& Cells() { return Cells_; }
  const CellGrid& Cells() const { return Cells_; }
  int Rows() const { return Cells_.Rows(); }
  // The rows the device has now, which the screen takes when it is laid out anew.
  int DeviceRows() const { return std::clamp(Backend_.Rows(), kLeastScreenRows, kMostScreenRows); }
  // Gives the screen rows (as CellGrid takes them), keeping the cells both
  // sizes have; the text window becomes the whole screen. Only the window
  // stack calls this, with no window open that saved cells.
  void ResizeCells(int rows);
  void SetCursorShape(CursorShape shape) { CursorShape_ = shape; }
  CursorShape CursorShapeNow() const { return CursorShape_; }
  bool IsMonochrome() const { return Backend_.IsMonochrome(); }

  // Shows the screen now (done by every wait).
  void Present();

 private:
  void LineFeed();
  void ScrollWindowUp();

  ConsoleBackend& Backend_;
  CellGrid Cells_;
  TextWindow Window_;
  int CursorX_ = 1;
  int CursorY_ = 1;
  std::uint8_t Attribute_ = 7;
  CursorShape CursorShape_;
  std::optional<std::uint8_t> PendingScan_;
};

// Ctrl-C requests token for as long as it lives, however the scope ends.
class BreakTarget {
 public:
  BreakTarget(Console& console, CancelToken& token) : Console_(console) { Console_.SetBreakTarget(&token); }
  BreakTarget(const BreakTarget&) = delete;
  BreakTarget& operator=(const BreakTarget&) = delete;
  ~BreakTarget() { Console_.SetBreakTarget(nullptr); }

 private:
  Console& Console_;
};

}  // namespace kaldrex
