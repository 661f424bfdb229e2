#pragma once
// What the console needs of a device: a keyboard, a timer, a speaker, a display
// that shows the shared cell array, and a way to give the device back.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cancel_token.h"
#include "platform/cell_grid.h"

namespace kaldrex {

// One key as the PC keyboard reports it: a character code, or 0 with a scan code.
struct KeyPress {
  std::uint8_t Character = 0;
  std::uint8_t Scan = 0;
};

constexpr KeyPress CharacterKey(std::uint8_t character) { return {character, 0}; }
constexpr KeyPress ExtendedKey(std::uint8_t scan_code) { return {0, scan_code}; }

// PC scan codes of the extended keys the backends report.
namespace scan {
inline constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t kF9 = 67;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;
// Not a PC scan code: text the user pasted arrived as one piece; the
// backend's TakePastedText gives it. Keys that know nothing of it ignore it.
inline constexpr std::uint8_t kPaste = 0xF0;
// Not a PC scan code either: the device's rows changed (see Rows). The
// console hands it only to a reader that asks for it.
inline constexpr std::uint8_t kResize = 0xF1;
}  // namespace scan

inline constexpr std::uint8_t kCtrlC = 3;
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kEscape = 27;
// Character codes below this are control keys, not text.
inline constexpr std::uint8_t kFirstPrintable = 0x20;

// Cursor shape as start and end scan lines; a start with bit 5 set hides it.
struct CursorShape {
  std::uint8_t Start = 6;
  std::uint8_t End = 7;
  bool Hidden() const { return (Start & 0x20) != 0; }
  friend bool operator==(const CursorShape&, const CursorShape&) = default;
};

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;

  // Shows the screen. Called whenever the program waits (key read, pause).
  // cursor_column/cursor_row are 0-based absolute.
  virtual void Present(const CellGrid& cells, int cursor_column, int cursor_row, CursorShape cursor) = 0;
  // Blocks until a key is pressed.
  virtual KeyPress ReadKey() = 0;
  virtual void Pause(int milliseconds) = 0;
  virtual void ToneOn(int frequency_hz) = 0;
  virtual void ToneOff() = 0;
  // The bell character written to the console.
  virtual void Bell() = 0;
  // True for a display without colours.
  virtual bool IsMonochrome() const = 0;
  // Gives the device back in its normal modes; safe to call more than once.
  virtual void Restore() = 0;
  // A line written after the device was given back, below the last screen
  // (the run-time error report and the line that follows it).
  virtual void WriteAfterScreen(std::string_view line) = 0;
  // The text of the paste the last scan::kPaste key stands for (as the
  // terminal sent it, UTF-8), and forgets it.
  virtual std::string TakePastedText() { return {}; }
  // The rows the device shows now, kLeastScreenRows to kMostScreenRows (a
  // device with fewer shows no screen until it has more).
  virtual int Rows() const { return kScreenRows; }
  // For work that reads no keys for a while (an update): from a call with a
  // token to the call with null, Ctrl-C requests token at once instead of
  // waiting to be read as a key; other keys typed meanwhile wait to be read
  // as ever. A device without a keyboard of its own ignores it.
  virtual void SetBreakTarget(CancelToken* token) { (void)token; }
};

}  // namespace kaldrex
