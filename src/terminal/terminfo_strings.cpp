/*
 * Looks up control strings in the terminal's description and either writes them at once or gathers
 * them for later. Put sends a string through tputs into stdio's buffer, while Append adds it to a
 * std::string with the delays taken out. Both check it with Present first, so a terminal that
 * lacks a capability is sent nothing for it. Names such as cursor_address read from the terminal
 * that is current, so apart from CheckTerminalType, which sets one up for itself, the lookups need
 * one in place. The key tables at the end are matched against the same description to give maps of
 * sequences and codes.
 */
#include "terminal/terminfo_strings.h"

#include <curses.h>
#include <term.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/cell_grid.h"
#include "terminal/bracketed_paste.h"

namespace kaldrex {

namespace {

// tigetstr has two answers for "no string": null when the description lacks the capability, and -1
// cast to a pointer when the name is not a string capability.
bool Present(const char* capability) {
  return capability != nullptr && capability != reinterpret_cast<const char*>(-1);
}

int PutToStandardOutput(int byte) { return std::putchar(byte); }

// Written to the terminal, where a failure means the terminal has gone.
void Put(const char* capability) {
  if (Present(capability)) (void)tputs(capability, 1, PutToStandardOutput);
}

void Append(std::string& out, const char* capability) {
  if (Present(capability)) out += WithoutDelays(capability);
}

}  // namespace

TerminalType CheckTerminalType(int fd) {
  const char* type = std::getenv("TERM");
  if (type == nullptr || type[0] == '\0') return TerminalType::kNotSet;
  // setupterm makes the terminal it loads the current one, so the old one is kept here to be put
  // back.
  TERMINAL* const current = cur_term;
  int status = 0;
  // With a status to fill in, setupterm returns its failure instead of printing a message and
  // ending the program. Status 1 means the entry was found but curses cannot use it, as for a
  // hard-copy terminal.
  if (setupterm(nullptr, fd, &status) != OK)
    return status == 1 ? TerminalType::kCannotMoveTheCursor : TerminalType::kNotDescribed;
  // Read before the terminal is swapped back, since both names look into the current one.
  const bool usable = Present(cursor_address) && hard_copy <= 0;
  // set_curterm returns the terminal it replaces, which is the one loaded above, so that one is
  // freed and the old one stays.
  del_curterm(set_curterm(current));
  return usable ? TerminalType::kUsable : TerminalType::kCannotMoveTheCursor;
}

PasteSwitches BracketedPasteSwitches(std::string_view term) {
  const char* on = tigetstr("BE");
  const char* off = tigetstr("BD");
  // Half a pair is not used: a terminal with BE but no BD could be switched on and never off, so
  // it goes on to the family test.
  if (Present(on) && Present(off)) return {on, off};
  if (TermFamilyTakesBracketedPaste(term)) return {std::string(kPlainPasteOn), std::string(kPlainPasteOff)};
  return {};
}

void PutTerminalString(const std::string& capability) {
  if (!capability.empty()) Put(capability.c_str());
}

void StayOnTheOwnScreen() {
  // Sent first, because the steps below wipe out this very string.
  Put(exit_ca_mode);
  (void)std::fflush(stdout);
  // Curses works from its own copy of the capability table, which the
  // public one only mirrors; tigetstr reaches that copy, and emptying the
  // strings there is what keeps endwin and a later refresh from switching.
  for (const char* name : {"smcup", "rmcup"}) {
    char* capability = tigetstr(name);
    if (Present(capability)) capability[0] = '\0';
  }
  // With the public pointers null as well, Put skips them, so a second call writes nothing.
  enter_ca_mode = nullptr;
  exit_ca_mode = nullptr;
}

void PutCursorAddress(int row, int column) {
  if (Present(cursor_address)) Put(tiparm(cursor_address, row, column));
}

std::string InterruptedRunSequence(std::string_view paste_off, int screen_rows) {
  std::string out;
  Append(out, exit_attribute_mode);
  Append(out, keypad_local);
  Append(out, cursor_normal);
  out += WithoutDelays(paste_off);
  // Rows count from 0, so a screen of 25 rows has its last at 24. The line feed that follows then
  // scrolls the screen up and leaves an empty line for the shell.
  if (Present(cursor_address)) Append(out, tiparm(cursor_address, screen_rows - 1, 0));
  out += "\r\n";
  return out;
}

std::string WithoutDelays(std::string_view capability) {
  std::string out;
  std::size_t at = 0;
  while (at < capability.size()) {
    // $< digits [. digits] [*] [/] >
    if (capability.substr(at, 2) == "$<") {
      std::size_t end = at + 2;
      const std::size_t digits_from = end;
      while (end < capability.size() &&
             (std::isdigit(static_cast<unsigned char>(capability[end])) || capability[end] == '.'))
        ++end;
      // "$<>" holds no number, so it is not a delay and is copied as text.
      const bool has_digits = end > digits_from;
      while (end < capability.size() && (capability[end] == '*' || capability[end] == '/')) ++end;
      // Only a complete specification is skipped: "A$<5>B" gives "AB". After anything else, such
      // as "$<5" at the end, just the '$' is copied and the scan goes on from the next byte.
      if (has_digits && end < capability.size() && capability[end] == '>') {
        at = end + 1;
        continue;
      }
    }
    out += capability[at++];
  }
  return out;
}

namespace {

struct NamedKey {
  const char* Capability;
  CursesInput Meaning;
};

// Short names for the table below.
constexpr auto Key = CursesKey;
constexpr auto Char = CursesCharacter;

constexpr NamedKey kNamedKeys[] = {
    {"kcuu1", Key(KEY_UP)},   {"kcud1", Key(KEY_DOWN)}, {"kcub1", Key(KEY_LEFT)}, {"kcuf1", Key(KEY_RIGHT)},
    {"khome", Key(KEY_HOME)}, {"kend", Key(KEY_END)},   {"kpp", Key(KEY_PPAGE)},  {"knp", Key(KEY_NPAGE)},
    {"kich1", Key(KEY_IC)},   {"kdch1", Key(KEY_DC)},   {"ka1", Key(KEY_A1)},     {"ka3", Key(KEY_A3)},
    {"kb2", Key(KEY_B2)},     {"kc1", Key(KEY_C1)},     {"kc3", Key(KEY_C3)},     {"kent", Key(KEY_ENTER)},
    {"kf0", Key(KEY_F(0))},   {"kf1", Key(KEY_F(1))},   {"kf2", Key(KEY_F(2))},   {"kf3", Key(KEY_F(3))},
    {"kf4", Key(KEY_F(4))},   {"kf5", Key(KEY_F(5))},   {"kf6", Key(KEY_F(6))},   {"kf7", Key(KEY_F(7))},
    {"kf8", Key(KEY_F(8))},   {"kf9", Key(KEY_F(9))},   {"kf10", Key(KEY_F(10))}, {"kf11", Key(KEY_F(11))},
    {"kf12", Key(KEY_F(12))},
};

// Extended capabilities: curses gives them codes of their own.
constexpr NamedKey kKeypadKeys[] = {
    {"ka2", Key(KEY_UP)},   {"kb1", Key(KEY_LEFT)}, {"kb3", Key(KEY_RIGHT)}, {"kc2", Key(KEY_DOWN)},
    {"kpZRO", Key(KEY_IC)}, {"kpDOT", Key(KEY_DC)}, {"kpMUL", Char('*')},    {"kpADD", Char('+')},
    {"kpSUB", Char('-')},   {"kpDIV", Char('/')},   {"kpCMA", Char(',')},
};

// The capability's string when it is an escape sequence.
const char* SequenceOf(const char* capability) {
  // A key sent as one byte, such as a carriage return for kent or a lone escape, is refused: it
  // could not be told from the ordinary key.
  const char* sequence = tigetstr(capability);
  return Present(sequence) && sequence[0] == '\x1b' && sequence[1] != '\0' ? sequence : nullptr;
}

}  // namespace

KeySequences DescribedKeySequences() {
  KeySequences sequences;
  const auto add = [&sequences](const auto& table) {
    for (const NamedKey& named : table)
      if (const char* sequence = SequenceOf(named.Capability)) sequences[sequence] = named.Meaning;
  };
  // The keypad table goes second, so its meaning stands where both tables name the same sequence.
  add(kNamedKeys);
  add(kKeypadKeys);
  return sequences;
}

std::map<std::uint32_t, CursesInput> DescribedKeypadCodes() {
  std::map<std::uint32_t, CursesInput> codes;
  // key_defined gives 0 for a sequence bound to no key and -1 for one that is only the start of
  // longer ones. Without the test, -1 would turn into a huge unsigned code.
  for (const NamedKey& named : kKeypadKeys)
    if (const char* sequence = SequenceOf(named.Capability))
      if (const int code = key_defined(sequence); code > 0) codes[static_cast<std::uint32_t>(code)] = named.Meaning;
  return codes;
}

}  // namespace kaldrex
