#include "terminal/escape_decoder.h"

#include <curses.h>

#include <string_view>

#include "text/cp437.h"

namespace kaldrex {

namespace {

// kEscape as the byte it is inside a sequence.
constexpr char kEscapeByte = static_cast<char>(kEscape);

enum class Shape { kIncomplete, kComplete, kBroken };

bool InRange(char c, int low, int high) {
  const int byte = static_cast<unsigned char>(c);
  return byte >= low && byte <= high;
}

Shape ShapeOf(std::string_view sequence) {
  if (sequence.size() == 1) return Shape::kIncomplete;
  const char introducer = sequence[1];
  // ESC before a sequence is Alt with that sequence's key.
  if (introducer == kEscapeByte) return ShapeOf(sequence.substr(1));
  if (introducer != '[' && introducer != 'O') return Shape::kComplete;  // Alt and one byte
  // Parameter bytes also after SS3, so that modified forms such as ESC O 5 P end where they should.
  std::size_t at = 2;
  while (at < sequence.size() && InRange(sequence[at], 0x30, 0x3F)) ++at;
  if (introducer == '[')
    while (at < sequence.size() && InRange(sequence[at], 0x20, 0x2F)) ++at;
  if (at == sequence.size()) return Shape::kIncomplete;
  return at + 1 == sequence.size() && InRange(sequence[at], 0x40, 0x7E) ? Shape::kComplete : Shape::kBroken;
}

// True when a known sequence is longer than sequence and begins with it.
bool IsPrefixOfKnown(const KeySequences& sequences, std::string_view sequence) {
  const auto after = sequences.upper_bound(sequence);
  return after != sequences.end() && after->first.starts_with(sequence);
}

// The text of a paste, kept up to its limit.
class PastedText {
 public:
  void Add(std::uint32_t code_point) {
    // Not a character: no valid UTF-8 to give it.
    if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return;
    if (Full_) return;
    std::string utf8;
    AppendUtf8(utf8, static_cast<char32_t>(code_point));
    // Whole characters, and none after the first that does not fit.
    Full_ = Text_.size() + utf8.size() > kPasteKeptBytes;
    if (!Full_) Text_ += utf8;
  }
  void Add(std::string_view ascii) {
    for (char c : ascii) Add(static_cast<unsigned char>(c));
  }
  std::string Take() { return std::move(Text_); }

 private:
  std::string Text_;
  bool Full_ = false;
};

// Reads a paste's text, its start marker taken already, up to and without
// its end marker.
DecodedInput ReadPaste(CursesInputSource& source) {
  PastedText text;
  std::string marker;  // the last bytes read while they can still begin the end marker
  for (;;) {
    const std::optional<CursesInput> next = source.Read(kPasteGapLimit);
    if (!next) break;
    if (next->FunctionKey || next->Value >= 0x80) {
      text.Add(marker);
      marker.clear();
      if (!next->FunctionKey) text.Add(next->Value);
      continue;
    }
    marker.push_back(static_cast<char>(next->Value));
    if (marker == kPasteEnd) return {kPastedInput, text.Take()};
    if (kPasteEnd.starts_with(marker)) continue;
    // The end marker has its ESC at the start only: only an ESC can begin it anew.
    const bool escape = marker.back() == kEscapeByte;
    if (escape) marker.pop_back();
    text.Add(marker);
    marker = escape ? std::string(1, kEscapeByte) : std::string();
  }
  text.Add(marker);
  return {kPastedInput, text.Take()};
}

// Short names for the table below.
constexpr auto Key = CursesKey;
constexpr auto Char = CursesCharacter;

}  // namespace

KeySequences CommonKeySequences() {
  KeySequences sequences = {
      {"\x1bOp", Key(KEY_IC)},     {"\x1bOq", Key(KEY_C1)},     {"\x1bOr", Key(KEY_DOWN)},
      {"\x1bOs", Key(KEY_C3)},     {"\x1bOt", Key(KEY_LEFT)},   {"\x1bOu", Key(KEY_B2)},
      {"\x1bOv", Key(KEY_RIGHT)},  {"\x1bOw", Key(KEY_A1)},     {"\x1bOx", Key(KEY_UP)},
      {"\x1bOy", Key(KEY_A3)},     {"\x1bOM", Key(KEY_ENTER)},  {"\x1bOj", Char('*')},
      {"\x1bOk", Char('+')},       {"\x1bOl", Char(',')},       {"\x1bOm", Char('-')},
      {"\x1bOn", Key(KEY_DC)},     {"\x1bOo", Char('/')},       {"\x1bOX", Char('=')},
      {"\x1b[1~", Key(KEY_HOME)},  {"\x1b[2~", Key(KEY_IC)},    {"\x1b[3~", Key(KEY_DC)},
      {"\x1b[4~", Key(KEY_END)},   {"\x1b[5~", Key(KEY_PPAGE)}, {"\x1b[6~", Key(KEY_NPAGE)},
      {"\x1b[7~", Key(KEY_HOME)},  {"\x1b[8~", Key(KEY_END)},   {"\x1b[11~", Key(KEY_F(1))},
      {"\x1b[12~", Key(KEY_F(2))}, {"\x1b[13~", Key(KEY_F(3))}, {"\x1b[14~", Key(KEY_F(4))},
      {"\x1b[15~", Key(KEY_F(5))}, {"\x1b[17~", Key(KEY_F(6))}, {"\x1b[18~", Key(KEY_F(7))},
      {"\x1b[19~", Key(KEY_F(8))}, {"\x1b[20~", Key(KEY_F(9))}, {"\x1b[21~", Key(KEY_F(10))},
      {"\x1bOP", Key(KEY_F(1))},   {"\x1bOQ", Key(KEY_F(2))},   {"\x1bOR", Key(KEY_F(3))},
      {"\x1bOS", Key(KEY_F(4))},
  };
  // The cursor keys, Home, End and the keypad's centre come as CSI or as SS3,
  // depending on the cursor-key mode.
  const std::pair<char, int> finals[] = {{'A', KEY_UP},   {'B', KEY_DOWN}, {'C', KEY_RIGHT}, {'D', KEY_LEFT},
                                         {'H', KEY_HOME}, {'F', KEY_END},  {'E', KEY_B2}};
  for (const auto& [final_byte, key] : finals) {
    sequences.emplace(std::string("\x1b[") + final_byte, Key(key));
    sequences.emplace(std::string("\x1bO") + final_byte, Key(key));
  }
  return sequences;
}

std::optional<DecodedInput> ReadDecodedInput(CursesInputSource& source, const KeySequences& sequences,
                                             std::chrono::milliseconds escape_delay) {
  std::optional<CursesInput> carried;  // an ESC that broke off a sequence and begins the next
  for (;;) {
    const std::optional<CursesInput> first = carried ? carried : source.Read(kWaitForInput);
    carried.reset();
    if (!first) return std::nullopt;
    if (first->FunctionKey || first->Value != kEscape) return DecodedInput{*first, {}};

    std::string sequence(1, kEscapeByte);
    // Curses hands an ESC over alone only after waiting out the escape delay
    // itself, or with the rest of a sequence it does not know right behind
    // it: whatever belongs to this ESC is there at once.
    std::chrono::milliseconds wait{0};
    for (;;) {
      const std::optional<CursesInput> next = source.Read(wait);
      wait = escape_delay;
      if (!next) {
        if (sequence.size() == 1) return DecodedInput{*first, {}};
        if (const auto known = sequences.find(sequence); known != sequences.end())
          return DecodedInput{known->second, {}};
        break;
      }
      // A key curses decoded cuts the sequence short and counts on its own.
      if (next->FunctionKey) return DecodedInput{*next, {}};
      // Alt with a character outside ASCII, or such a character inside a sequence.
      if (next->Value >= 0x80) break;
      sequence.push_back(static_cast<char>(next->Value));
      // Also after an ESC of its own (Alt), which goes with it.
      if (sequence.ends_with(kPasteStart)) return ReadPaste(source);
      const bool longer_known = IsPrefixOfKnown(sequences, sequence);
      if (!longer_known)
        if (const auto known = sequences.find(sequence); known != sequences.end())
          return DecodedInput{known->second, {}};
      if (longer_known) continue;
      const Shape shape = ShapeOf(sequence);
      if (shape == Shape::kIncomplete) continue;
      if (shape == Shape::kBroken && sequence.back() == kEscapeByte) carried = next;
      break;
    }
  }
}

}  // namespace kaldrex
