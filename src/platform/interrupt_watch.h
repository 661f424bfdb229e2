#pragma once
// Ctrl-C as a request to stop instead of the end of the process. While an
// InterruptWatch lives, SIGINT (the terminal's interrupt character, or kill
// -INT) requests its token, and the work that looks at the token stops at
// its next look. SIGINT is held back on the thread that made the watch and so
// on every thread started from it meanwhile, which inherit its signal mask; a
// thread of the watch's own takes it from there. A SIGINT that comes as the
// watch ends still counts. Made and ended on one thread, with no other
// thread of the process taking SIGINT meanwhile.

#include <signal.h>

#include <thread>

#include "platform/cancel_token.h"

namespace kaldrex {

class InterruptWatch {
 public:
  explicit InterruptWatch(CancelToken& token);
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;
  // Gives the thread its signal mask back.
  ~InterruptWatch();

  // False when there was no descriptor or thread to be had for it: SIGINT
  // then acts as it did before the watch.
  bool Watching() const { return Watcher_.joinable(); }

 private:
  void Watch();

  CancelToken& Token_;
  sigset_t PreviousMask_{};
  int SignalFd_ = -1;
  int StopFd_ = -1;
  std::thread Watcher_;
};

// Ends the process as SIGINT's default action does, so that the shell sees
// a command that Ctrl-C ended (status 130, no message). Returns only when
// that could not be done.
void EndAsInterrupted();

}  // namespace kaldrex
