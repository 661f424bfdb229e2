#pragma once
// Escape sequences that curses hands over undecoded. Curses decodes the keys
// its terminal description names; any other sequence reaches the program as
// an ESC followed by the sequence's bytes, and must not read as the ESC key.
//
// A lone ESC is the ESC key. An ESC with more bytes right behind it starts a
// sequence, taken whole by its ECMA-48 shape (CSI: ESC [, parameter bytes,
// intermediate bytes, a final byte; SS3: ESC O and a final byte; Alt-x: ESC
// and one byte). A sequence in the table of known ones is its key; any other
// is dropped, as a key the program does not know.
//
// A bracketed paste (bracketed_paste.h) is one unit: the start marker, the
// text, the end marker. Only the exact end marker ends it; an ESC inside is
// text, and so is a second start marker. It also ends at the end of input,
// or after a gap of kPasteGapLimit. Keys that curses decoded inside the
// text are dropped from it.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "terminal/bracketed_paste.h"
#include "terminal/curses_keys.h"

namespace kaldrex {

// Where the decoder reads what curses hands over.
class CursesInputSource {
 public:
  virtual ~CursesInputSource() = default;
  // The next value, if one comes within timeout; kWaitForInput waits as long
  // as it takes and gives nothing only at the end of input.
  virtual std::optional<CursesInput> Read(std::chrono::milliseconds timeout) = 0;
};

inline constexpr std::chrono::milliseconds kWaitForInput{-1};

// Escape sequences (ESC included) and what each stands for.
using KeySequences = std::map<std::string, CursesInput, std::less<>>;

// The keypad in application mode (ESC O p .. ESC O y for 0-9 as the PC keypad
// without NumLock: Insert, End, Down, Page Down, Left, -, Right, Home, Up,
// Page Up; ESC O M Enter; ESC O j k l m n o for * + , - . /, the point being
// Delete), and the cursor and editing keys of ANSI and xterm-like terminals
// in both cursor-key modes.
KeySequences CommonKeySequences();

struct DecodedInput {
  CursesInput Input;       // kPastedInput for a paste
  std::string PastedText;  // a paste's text as UTF-8, its first kPasteKeptBytes at most
};

// The next key, character or paste. escape_delay bounds the gap between two
// bytes of one sequence. Nothing at the end of input.
std::optional<DecodedInput> ReadDecodedInput(CursesInputSource& source, const KeySequences& sequences,
                                             std::chrono::milliseconds escape_delay);

}  // namespace kaldrex
