#include "platform/terminal/terminfo_strings.h"

#include <curses.h>
#include <term.h>

#include "platform/cell_grid.h"

namespace kaldrex {

namespace {

void Append(std::string& out, const char* capability) {
  if (capability != nullptr && capability != reinterpret_cast<const char*>(-1)) out += capability;
}

}  // namespace

bool TerminalDescriptionFound(int fd) {
  TERMINAL* const current = cur_term;
  int status = 0;
  if (setupterm(nullptr, fd, &status) != OK) return false;
  del_curterm(set_curterm(current));
  return true;
}

std::string StayOnTheOwnScreen() {
  std::string leave;
  Append(leave, exit_ca_mode);
  // Curses works from its own copy of the capability table, which the
  // public one only mirrors; tigetstr reaches that copy, and emptying the
  // strings there is what keeps endwin and a later refresh from switching.
  for (const char* name : {"smcup", "rmcup"}) {
    char* capability = tigetstr(name);
    if (capability != nullptr && capability != reinterpret_cast<char*>(-1)) capability[0] = '\0';
  }
  enter_ca_mode = nullptr;
  exit_ca_mode = nullptr;
  return leave;
}

std::string CursorAddress(int row, int column) {
  std::string out;
  if (cursor_address != nullptr) Append(out, tiparm(cursor_address, row, column));
  return out;
}

std::string InterruptedRunSequence() {
  std::string out;
  Append(out, exit_attribute_mode);
  Append(out, keypad_local);
  Append(out, cursor_normal);
  out += CursorAddress(kScreenRows - 1, 0);
  out += "\r\n";
  return out;
}

}  // namespace kaldrex
