#pragma once
// StreamTerminal for a file descriptor.

#include "platform/stream_terminal.h"

namespace kaldrex {

class DescriptorTerminal final : public StreamTerminal {
 public:
  explicit DescriptorTerminal(int fd);

  bool IsTerminal() const override { return IsTerminal_; }
  int Columns() const override;

 private:
  int Fd_;
  bool IsTerminal_;  // a descriptor does not change its kind
};

}  // namespace kaldrex
