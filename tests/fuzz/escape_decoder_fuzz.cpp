// The escape-sequence decoder and the key mapping behind it, on any input:
// whatever arrives, and however it is spread over time, the ESC key is read
// only for a lone ESC (nothing right behind it), and always for one that
// stands alone, between pauses, outside a paste; every read takes something
// from the input or ends it; and nothing but the ESC key maps to the PC's
// code 27. A bracketed paste is read only after its start marker; it ends at
// the first end marker behind it (an ESC or a start marker inside is text),
// or at a long gap, or at the end of input; its text is the characters in
// between as UTF-8, the first kPasteKeptBytes of them at most.
//
// The input is a script: 0xFE is a pause longer than the escape delay, 0xFB
// one longer than the gap that ends a paste, 0xFD k a key curses decoded (k
// picks it), 0xFC h l the character h * 256 + l; any other byte is that
// character.

#include <curses.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <vector>

#include "fuzz_check.h"
#include "terminal/bracketed_paste.h"
#include "terminal/curses_keys.h"
#include "terminal/escape_decoder.h"
#include "text/cp437.h"
#include "text/utf8_cp437.h"

namespace kaldrex::fuzz {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kDelay{25};
constexpr std::int64_t kPauseMs = 100;
constexpr std::int64_t kLongPauseMs = kPasteGapLimit.count() + 500;
constexpr std::uint8_t kPause = 0xFE;
constexpr std::uint8_t kLongPause = 0xFB;
constexpr std::uint8_t kDecodedKey = 0xFD;
constexpr std::uint8_t kWideCharacter = 0xFC;
constexpr std::uint32_t kEscapeValue = 27;

// Keys curses may hand over decoded, among them ones the mapping ignores.
constexpr int kCursesKeys[] = {KEY_UP,    KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_HOME,      KEY_END,   KEY_PPAGE,
                               KEY_NPAGE, KEY_IC,   KEY_DC,   KEY_ENTER, KEY_BACKSPACE, KEY_F(1),  KEY_F(10),
                               KEY_F(12), KEY_A1,   KEY_B2,   KEY_C3,    KEY_RESIZE,    KEY_MOUSE, KEY_MAX};

struct Arrival {
  std::int64_t AtMs;
  CursesInput Input;
  bool Alone;  // a pause (or the start) before it and a pause (or the end) after it
};

std::vector<Arrival> ReadScript(const std::uint8_t* data, std::size_t size) {
  std::vector<Arrival> arrivals;
  std::int64_t now = 0;
  bool paused = true;  // the start counts as a pause
  for (std::size_t at = 0; at < size; ++at) {
    CursesInput input{false, data[at]};
    if (data[at] == kPause || data[at] == kLongPause) {
      now += data[at] == kPause ? kPauseMs : kLongPauseMs;
      paused = true;
      continue;
    }
    if (data[at] == kDecodedKey && at + 1 < size) {
      input = {true, static_cast<std::uint32_t>(kCursesKeys[data[++at] % std::size(kCursesKeys)])};
    } else if (data[at] == kWideCharacter && at + 2 < size) {
      input.Value = static_cast<std::uint32_t>(data[at + 1]) << 8 | data[at + 2];
      at += 2;
    }
    if (!arrivals.empty() && !paused) arrivals.back().Alone = false;
    arrivals.push_back({now, input, paused});
    paused = false;
  }
  return arrivals;
}

// The script on a simulated clock: a read waits for the next arrival up to
// its timeout, and the clock moves by what it waited.
class ScriptSource : public CursesInputSource {
 public:
  explicit ScriptSource(const std::vector<Arrival>& arrivals) : Arrivals_(arrivals) {}

  std::optional<CursesInput> Read(milliseconds timeout) override {
    const bool waits = timeout == kWaitForInput;
    if (Next_ == Arrivals_.size() || (!waits && Arrivals_[Next_].AtMs > NowMs_ + timeout.count())) {
      if (!waits) NowMs_ += timeout.count();
      NothingSinceLast_ = true;
      return std::nullopt;
    }
    NowMs_ = std::max(NowMs_, Arrivals_[Next_].AtMs);
    NothingSinceLast_ = false;
    return Arrivals_[Next_++].Input;
  }

  std::size_t Taken() const { return Next_; }
  // The last value taken was an ESC, and a read after it found nothing.
  bool LoneEscapeTaken() const {
    return Next_ > 0 && NothingSinceLast_ && !Arrivals_[Next_ - 1].Input.FunctionKey &&
           Arrivals_[Next_ - 1].Input.Value == kEscapeValue;
  }

 private:
  const std::vector<Arrival>& Arrivals_;
  std::size_t Next_ = 0;
  std::int64_t NowMs_ = 0;
  bool NothingSinceLast_ = false;
};

bool IsCharacter(const Arrival& arrival, char c) {
  return !arrival.Input.FunctionKey && arrival.Input.Value == static_cast<unsigned char>(c);
}

// Where marker stands as characters in a row from arrivals[from] on and
// before arrivals[to], all at one time when at_once; to when nowhere.
std::size_t FindMarker(const std::vector<Arrival>& arrivals, std::size_t from, std::size_t to, std::string_view marker,
                       bool at_once) {
  for (std::size_t at = from; at + marker.size() <= to; ++at) {
    std::size_t matched = 0;
    while (matched < marker.size() && IsCharacter(arrivals[at + matched], marker[matched]) &&
           (!at_once || arrivals[at + matched].AtMs == arrivals[at].AtMs))
      ++matched;
    if (matched == marker.size()) return at;
  }
  return to;
}

// The text a paste of arrivals[from, to) stands for.
std::string PasteText(const std::vector<Arrival>& arrivals, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t at = from; at < to; ++at) {
    const CursesInput& input = arrivals[at].Input;
    if (input.FunctionKey || input.Value > 0x10FFFF || (input.Value >= 0xD800 && input.Value <= 0xDFFF)) continue;
    AppendUtf8(text, static_cast<char32_t>(input.Value));
  }
  return text;
}

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    const Utf8Sequence sequence = DecodeUtf8(text);
    if (sequence.Length == 0) return false;
    text.remove_prefix(sequence.Length);
  }
  return true;
}

// The checks on one paste read, which took arrivals[from, to).
void CheckPaste(const std::vector<Arrival>& arrivals, std::size_t from, std::size_t to, const std::string& text) {
  // The start marker is a sequence, whose bytes come within the escape
  // delay; the end marker is looked for in the text, however it comes.
  const std::size_t start = FindMarker(arrivals, from, to, kPasteStart, true);
  Check(start < to, "a paste is read only after its start marker");
  const std::size_t body = start + kPasteStart.size();
  const std::size_t end_marker = FindMarker(arrivals, body, to, kPasteEnd, false);
  const bool ended_by_marker = end_marker < to;
  if (ended_by_marker) {
    Check(end_marker + kPasteEnd.size() == to, "a paste ends at the first end marker");
  } else {
    Check(to == arrivals.size() || arrivals[to].AtMs - arrivals[to - 1].AtMs > kPasteGapLimit.count(),
          "a paste without its end marker ends only at a long gap or the end of input");
  }
  Check(text.size() <= kPasteKeptBytes, "a paste keeps no more than its limit");
  Check(IsValidUtf8(text), "a paste's text is UTF-8");
  // Without its end marker the paste's text may hold the start of one.
  const std::string whole = PasteText(arrivals, body, ended_by_marker ? end_marker : to);
  Check(whole.starts_with(text), "a paste's text is what was pasted");
  if (whole.size() <= kPasteKeptBytes) Check(text == whole, "a short paste is kept whole");
}

}  // namespace
}  // namespace kaldrex::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kaldrex;
  using namespace kaldrex::fuzz;
  static const KeySequences sequences = CommonKeySequences();
  const std::vector<Arrival> arrivals = ReadScript(data, size);
  ScriptSource source(arrivals);

  std::set<std::size_t> escapes_read;  // the arrivals the ESC key was read at
  std::vector<bool> pasted(arrivals.size(), false);
  for (std::size_t reads = 0;; ++reads) {
    Check(reads <= arrivals.size(), "every read takes something from the input");
    const std::size_t taken_before = source.Taken();
    const std::optional<DecodedInput> read = ReadDecodedInput(source, sequences, kDelay);
    if (!read) {
      Check(source.Taken() == arrivals.size(), "nothing is read only at the end of input");
      break;
    }
    Check(source.Taken() > taken_before, "a key read takes something from the input");
    const CursesInput& decoded = read->Input;
    if (read->Input == kPastedInput) {
      CheckPaste(arrivals, taken_before, source.Taken(), read->PastedText);
      for (std::size_t at = taken_before; at < source.Taken(); ++at) pasted[at] = true;
    } else {
      Check(read->PastedText.empty(), "only a paste has a text");
    }
    const bool escape = !decoded.FunctionKey && decoded.Value == kEscapeValue;
    if (escape) {
      Check(source.LoneEscapeTaken(), "the ESC key is read for a lone ESC only");
      escapes_read.insert(source.Taken() - 1);
    }
    const MappedKey mapped = KeyFromCurses(decoded);
    if (mapped.Kind == CursesKeyKind::kKey && mapped.Key.Character == kEscapeValue && mapped.Key.Scan == 0)
      Check(escape, "nothing but the ESC key maps to code 27");
  }
  for (std::size_t at = 0; at < arrivals.size(); ++at) {
    const Arrival& arrival = arrivals[at];
    if (arrival.Alone && !pasted[at] && !arrival.Input.FunctionKey && arrival.Input.Value == kEscapeValue)
      Check(escapes_read.contains(at), "an ESC between pauses is the ESC key");
  }
  return 0;
}
