/*
 * Checks once whether the descriptor is a terminal, but asks its width at each call, giving 0 on
 * failure.
 */
#include "platform/descriptor_terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace kaldrex {

DescriptorTerminal::DescriptorTerminal(int fd) : Fd_(fd), IsTerminal_(::isatty(fd) == 1) {}

int DescriptorTerminal::Columns() const {
  winsize size{};
  if (!IsTerminal_ || ::ioctl(Fd_, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace kaldrex
