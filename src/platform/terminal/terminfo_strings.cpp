#include "platform/terminal/terminfo_strings.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstring>

#include "platform/cell_grid.h"

namespace kaldrex {

namespace {

void Append(std::string& out, const char* capability) {
  if (capability != nullptr && capability != reinterpret_cast<const char*>(-1)) out += capability;
}

void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

}  // namespace

void LeaveAlternateScreenForGood(int fd) {
  std::string leave;
  Append(leave, exit_ca_mode);
  WriteAll(fd, leave);
  enter_ca_mode = nullptr;
  exit_ca_mode = nullptr;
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
