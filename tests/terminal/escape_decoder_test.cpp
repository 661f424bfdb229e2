// The escape-sequence decoder, fed what curses hands over at simulated times.

#include <curses.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "terminal/escape_decoder.h"

namespace kaldrex {
namespace {

using std::chrono::milliseconds;

// The wait handed to the decoder in these tests. The scripts are timed around it: bytes 20 ms
// apart still belong to one sequence, while a gap of 100 ms or more ends a key sequence.
constexpr milliseconds kDelay{25};

// Values arriving at given times on a simulated clock; a read waits for the
// next one up to its timeout, and the clock moves by what it waited.
class ScriptedInput : public CursesInputSource {
 public:
  // Arrivals are handed out in the order added, not sorted, so a script has to be added in order
  // of time.
  void Add(std::int64_t at_ms, CursesInput input) { Arrivals_.push_back({at_ms, input}); }
  void AddText(std::int64_t at_ms, const std::string& text) {
    // Each byte becomes one character value; the cast keeps bytes above 127 from turning negative.
    // A character outside ASCII is therefore added whole with Add, not as UTF-8 text.
    for (char c : text) Add(at_ms, {false, static_cast<unsigned char>(c)});
  }
  std::int64_t NowMs() const { return NowMs_; }

  std::optional<CursesInput> Read(milliseconds timeout) override {
    // kWaitForInput sets no limit, so it gets nothing only when the script has run out, which
    // stands for the end of input. An arrival exactly at the limit still counts as in time.
    if (Arrivals_.empty() || (timeout != kWaitForInput && Arrivals_.front().AtMs > NowMs_ + timeout.count())) {
      // A wait in vain costs its full length: at 0 with a timeout of 25 and the next arrival at
      // 100, the clock goes to 25 and the arrival stays queued.
      if (timeout != kWaitForInput) NowMs_ += timeout.count();
      return std::nullopt;
    }
    const Arrival next = Arrivals_.front();
    Arrivals_.pop_front();
    // An arrival that was already due is read at once, and must not turn the clock back.
    NowMs_ = std::max(NowMs_, next.AtMs);
    return next.Input;
  }

 private:
  struct Arrival {
    std::int64_t AtMs;
    CursesInput Input;
  };
  std::deque<Arrival> Arrivals_;
  std::int64_t NowMs_ = 0;
};

constexpr auto Key = CursesKey;
constexpr auto Char = CursesCharacter;

// Everything the decoder makes of a script, to the end of input.
std::vector<CursesInput> DecodeAll(ScriptedInput& input, const KeySequences& sequences) {
  // A swallowed sequence must not come back as nullopt, since that ends the loop: after an
  // Alt-letter the keys that follow are still expected.
  std::vector<CursesInput> keys;
  while (const std::optional<DecodedInput> key = ReadDecodedInput(input, sequences, kDelay)) keys.push_back(key->Input);
  return keys;
}

// Tells a function key from a character of the same value. The paste tests also compare these
// strings, beyond their use in failure messages.
std::string Describe(const std::vector<CursesInput>& keys) {
  std::string text;
  for (const CursesInput& key : keys) text += (key.FunctionKey ? " key " : " char ") + std::to_string(key.Value);
  return text.empty() ? " nothing" : text;
}

// The bytes of one chunk arrive together, with no time between them.
struct Chunk {
  std::int64_t AtMs;
  std::string Bytes;
};

// An empty Expected means that the decoder must swallow the whole script.
struct DecoderCase {
  const char* Name;
  std::vector<Chunk> Chunks;
  std::vector<CursesInput> Expected;
};

TEST(EscapeDecoder, TurnsWhatCursesHandsOverIntoKeys) {
  // Timing decides the first rows: ESC and x together give nothing, but 100 ms apart they are two
  // keys. The CSI in three parts takes 30 ms in all, more than kDelay, and still counts because
  // each gap is below it. An ESC inside an unfinished sequence drops what came before and starts
  // afresh: ESC [ 1 ESC O p gives the key of ESC O p.
  const DecoderCase cases[] = {
      {"lone ESC", {{0, "\x1b"}}, {Char(27)}},
      {"ESC and a letter late: two keys", {{0, "\x1b"}, {100, "x"}}, {Char(27), Char('x')}},
      {"Alt-letter", {{0, "\x1bx"}}, {}},
      {"Alt-letter, then a letter", {{0, "\x1bx"}, {200, "c"}}, {Char('c')}},
      {"Alt-Enter", {{0, "\x1b\r"}}, {}},
      {"keypad 0 in application mode", {{0, "\x1bOp"}}, {Key(KEY_IC)}},
      {"keypad 8, 3, Enter, *, point",
       {{0, "\x1bOx\x1bOs\x1bOM\x1bOj\x1bOn"}},
       {Key(KEY_UP), Key(KEY_C3), Key(KEY_ENTER), Char('*'), Key(KEY_DC)}},
      {"split across reads", {{0, "\x1bO"}, {20, "p"}}, {Key(KEY_IC)}},
      {"CSI split in three", {{0, "\x1b["}, {10, "6"}, {30, "~"}}, {Key(KEY_NPAGE)}},
      {"cursor key missed by curses", {{0, "\x1b[A"}}, {Key(KEY_UP)}},
      {"unknown CSI", {{0, "\x1b[99~"}, {50, "c"}}, {Char('c')}},
      {"CSI E", {{0, "\x1b[E"}}, {Key(KEY_B2)}},
      {"modified cursor key", {{0, "\x1b[1;5A"}}, {}},
      {"unknown SS3", {{0, "\x1bOz"}}, {}},
      {"modified SS3", {{0, "\x1bO5P"}}, {}},
      {"sequence cut off by silence", {{0, "\x1b[12"}, {200, "c"}}, {Char('c')}},
      {"Alt-ESC", {{0, "\x1b\x1b"}}, {}},
      {"broken CSI, then a lone ESC", {{0, "\x1b[\x1b"}}, {Char(27)}},
      {"broken CSI, then a sequence", {{0, "\x1b[1\x1bOp"}}, {Key(KEY_IC)}},
      {"plain text passes", {{0, "ab\r"}}, {Char('a'), Char('b'), Char('\r')}},
  };
  for (const DecoderCase& c : cases) {
    // A new input for each case starts the clock at 0 again, with nothing left over.
    ScriptedInput input;
    for (const Chunk& chunk : c.Chunks) input.AddText(chunk.AtMs, chunk.Bytes);
    const std::vector<CursesInput> keys = DecodeAll(input, CommonKeySequences());
    EXPECT_EQ(keys, c.Expected) << c.Name << ": got" << Describe(keys);
  }
}

TEST(EscapeDecoder, ALoneEscAddsNoWaitOfItsOwn) {
  // Curses has waited out the escape delay before it hands over a lone ESC.
  ScriptedInput input;
  input.AddText(40, "\x1b");
  input.AddText(500, "q");
  EXPECT_EQ(ReadDecodedInput(input, CommonKeySequences(), kDelay)->Input, Char(27));
  // A wait of kDelay after the ESC would have left the clock at 65.
  EXPECT_EQ(input.NowMs(), 40);
}

TEST(EscapeDecoder, KeysCursesDecodedAndOtherCharactersPass) {
  ScriptedInput input;
  input.Add(0, Key(KEY_RESIZE));
  input.Add(0, Char(U'é'));
  input.Add(0, Char(27));
  input.Add(0, Char(U'é'));  // Alt with a character outside ASCII
  input.Add(0, Char(27));
  input.Add(0, Key(KEY_UP));  // ESC ESC [ A, of which curses decoded the second half
  // ESC followed at once by é is dropped as a pair, whereas before KEY_UP just the ESC goes and
  // the key remains.
  EXPECT_EQ(DecodeAll(input, CommonKeySequences()),
            (std::vector<CursesInput>{Key(KEY_RESIZE), Char(U'é'), Key(KEY_UP)}));
}

TEST(EscapeDecoder, ALongerKnownSequenceWinsOverTheShape) {
  // A terminal description may name a sequence whose start is a complete
  // CSI, as the Linux console's F1 (ESC [ [ A).
  KeySequences sequences = CommonKeySequences();
  // Added to a local copy, so the common table other tests use stays as it is.
  sequences["\x1b[[A"] = Key(KEY_F(1));
  ScriptedInput input;
  input.AddText(0, "\x1b[[A");
  // The start of the known sequence without its end: it is dropped after the silence, and the c
  // that comes 200 ms later is a key of its own.
  input.AddText(100, "\x1b[[");
  input.AddText(300, "c");
  EXPECT_EQ(DecodeAll(input, sequences), (std::vector<CursesInput>{Key(KEY_F(1)), Char('c')}));
}

// What the decoder makes of a script, a paste shown with its text.
std::vector<std::string> DecodeShowingPastes(ScriptedInput& input) {
  std::vector<std::string> shown;
  while (const std::optional<DecodedInput> got = ReadDecodedInput(input, CommonKeySequences(), kDelay)) {
    if (got->Input == kPastedInput) {
      shown.push_back("paste:" + got->PastedText);
    } else {
      shown.push_back(Describe({got->Input}));
    }
    // Text may come with a paste alone; any other input has to leave it empty.
    if (got->Input != kPastedInput) {
      EXPECT_EQ(got->PastedText, "");
    }
  }
  return shown;
}

// Expected keys go through Describe one by one, as the decoded ones do, so that the two lists
// compare equal.
std::vector<std::string> Shown(std::initializer_list<CursesInput> keys) {
  std::vector<std::string> shown;
  for (const CursesInput& key : keys) shown.push_back(Describe({key}));
  return shown;
}

std::string Paste(const std::string& text) { return "paste:" + text; }

struct PasteCase {
  const char* Name;
  std::vector<Chunk> Chunks;
  std::vector<std::string> Expected;
};

TEST(EscapeDecoder, TakesABracketedPasteAsOneUnit) {
  const std::string key_up = Shown({Key(KEY_UP)})[0];
  const std::string q = Shown({Char('q')})[0];
  const std::string u = Shown({Char('u')})[0];
  // A pause of 600 ms, far beyond kDelay, does not end a paste, but one of 3000 ms does, and the
  // unfinished end marker then stays in the text. An ESC that breaks off a possible end marker may
  // itself begin the real one. One literal is cut after \x1b because the b behind it would be read
  // as another hex digit.
  const PasteCase cases[] = {
      {"whole paste", {{0, "\x1b[200~pu\x1b[201~"}}, {Paste("pu")}},
      {"empty paste", {{0, "\x1b[200~\x1b[201~"}}, {Paste("")}},
      {"ESC and broken end markers inside are text",
       {{0,
         "\x1b[200~a\x1b"
         "b\x1b[201x\x1b[20\x1b\x1b[201~"}},
       {Paste("a\x1b"
              "b\x1b[201x\x1b[20\x1b")}},
      {"a start marker inside is text", {{0, "\x1b[200~a\x1b[200~b\x1b[201~"}}, {Paste("a\x1b[200~b")}},
      {"control characters are kept for the field to judge",
       {{0, "\x1b[200~a\r\x03\x0c\x1a\x1b[201~"}},
       {Paste("a\r\x03\x0c\x1a")}},
      {"paste then keys", {{0, "\x1b[200~x\x1b[201~\x1b[Aq"}}, {Paste("x"), key_up, q}},
      {"keys then paste", {{0, "u\x1b[200~p\x1b[201~"}}, {u, Paste("p")}},
      {"ESC just before: Alt with the paste", {{0, "\x1b\x1b[200~x\x1b[201~"}}, {Paste("x")}},
      {"a pause inside, shorter than the gap", {{0, "\x1b[200~ab\x1b[2"}, {600, "01~q"}}, {Paste("ab"), q}},
      {"an end marker that never comes: the gap ends it",
       {{0, "\x1b[200~ab\x1b["}, {3000, "q"}},
       {Paste("ab\x1b["), q}},
      {"the end of input ends it", {{0, "\x1b[200~ab"}}, {Paste("ab")}},
  };
  for (const PasteCase& c : cases) {
    ScriptedInput input;
    for (const Chunk& chunk : c.Chunks) input.AddText(chunk.AtMs, chunk.Bytes);
    EXPECT_EQ(DecodeShowingPastes(input), c.Expected) << c.Name;
  }
}

TEST(EscapeDecoder, TakesAPasteWhoseMarkersAreSplitAtAnyByte) {
  const std::string script =
      "\x1b[200~p\x1b"
      "u\x1b[201~q";
  const std::vector<std::string> expected = {Paste("p\x1bu"), Shown({Char('q')})[0]};
  // Curses holds an ESC back until the byte after it comes (within its own
  // escape delay): the split right behind the first ESC never reaches the decoder.
  for (std::size_t split = 2; split < script.size(); ++split) {
    ScriptedInput input;
    input.AddText(0, script.substr(0, split));
    // 20 ms later, inside kDelay: a start marker cut in two must still be put together as one
    // sequence.
    input.AddText(kDelay.count() - 5, script.substr(split));
    EXPECT_EQ(DecodeShowingPastes(input), expected) << "split after byte " << split;
  }
  ScriptedInput byte_by_byte;
  byte_by_byte.AddText(0, script.substr(0, 2));
  // Byte 2 comes at 20 ms, byte 3 at 40 and so on, so each gap stays below kDelay though the whole
  // script takes far longer.
  for (std::size_t at = 2; at < script.size(); ++at)
    byte_by_byte.AddText(static_cast<std::int64_t>(at - 1) * 20, script.substr(at, 1));
  EXPECT_EQ(DecodeShowingPastes(byte_by_byte), expected) << "a byte at a time";
}

TEST(EscapeDecoder, KeepsTheFirstKibibytesOfALongPasteAsWholeCharacters) {
  ScriptedInput input;
  input.AddText(0, "\x1b[200~");
  input.AddText(0, std::string(kPasteKeptBytes - 1, 'x'));
  input.Add(0, Char(U'é'));  // two bytes: no longer fits
  // None of these may be kept, although one y would fit in the byte left free: once a character
  // has been refused, the kept text stays a true beginning of the paste. The end marker must still
  // be seen, or q would be lost in the text.
  input.AddText(0, std::string(20000, 'y') + "\x1b[201~q");
  const std::vector<std::string> decoded = DecodeShowingPastes(input);
  // An assertion that stops the test, because the lines below index both entries.
  ASSERT_EQ(decoded.size(), 2u);
  EXPECT_EQ(decoded[0], Paste(std::string(kPasteKeptBytes - 1, 'x')));
  EXPECT_EQ(decoded[1], Shown({Char('q')})[0]);

  ScriptedInput wide;
  wide.AddText(0, "\x1b[200~");
  wide.Add(0, Char(U'é'));
  wide.Add(0, Key(KEY_UP));  // a key curses made of part of the text: dropped
  wide.Add(0, Char(U'\U0001F600'));
  wide.AddText(0, "\x1b[201~");
  // Characters beyond ASCII come out as UTF-8, and a function key in the middle neither ends the
  // paste nor leaves a trace in it.
  EXPECT_EQ(DecodeShowingPastes(wide), std::vector<std::string>{Paste("é\U0001F600")});
}

}  // namespace
}  // namespace kaldrex
