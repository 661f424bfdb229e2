#include "platform/interrupt_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "platform/signal_set.h"

namespace kaldrex {

InterruptWatch::InterruptWatch(CancelToken& token) : Token_(token) {
  const sigset_t interrupt = SignalSet({SIGINT});
  // Fails only for a bad argument, which these are not.
  (void)::pthread_sigmask(SIG_BLOCK, &interrupt, &PreviousMask_);
  SignalFd_ = ::signalfd(-1, &interrupt, SFD_CLOEXEC | SFD_NONBLOCK);
  StopFd_ = ::eventfd(0, EFD_CLOEXEC);
  if (SignalFd_ >= 0 && StopFd_ >= 0) {
    try {
      Watcher_ = std::thread([this] { Watch(); });
    } catch (const std::system_error&) {
      // No thread: SIGINT acts as before (below).
    }
  }
  if (!Watching()) {
    if (SignalFd_ >= 0) (void)::close(SignalFd_);  // never read: nothing to lose
    if (StopFd_ >= 0) (void)::close(StopFd_);
    SignalFd_ = StopFd_ = -1;
    (void)::pthread_sigmask(SIG_SETMASK, &PreviousMask_, nullptr);  // as above
  }
}

InterruptWatch::~InterruptWatch() {
  if (!Watching()) return;
  const std::uint64_t stop = 1;
  // An eventfd write fails only when its count would overflow, which one write cannot make it.
  (void)::write(StopFd_, &stop, sizeof stop);
  Watcher_.join();
  (void)::close(SignalFd_);  // read from only: nothing to lose
  (void)::close(StopFd_);
  // One that came after the watcher's last look is still pending here.
  const sigset_t interrupt = SignalSet({SIGINT});
  const timespec no_wait{};
  while (::sigtimedwait(&interrupt, nullptr, &no_wait) == SIGINT) Token_.Request();
  (void)::pthread_sigmask(SIG_SETMASK, &PreviousMask_, nullptr);  // fails only for a bad argument
}

void InterruptWatch::Watch() {
  // No handler of the process runs on this thread: it only waits.
  sigset_t all;
  (void)::sigfillset(&all);                           // fails only for a null set
  (void)::pthread_sigmask(SIG_BLOCK, &all, nullptr);  // fails only for a bad argument
  std::array<pollfd, 2> ready{{{SignalFd_, POLLIN, 0}, {StopFd_, POLLIN, 0}}};
  for (;;) {
    if (::poll(ready.data(), ready.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;  // cannot wait: a SIGINT is still seen as the watch ends
    }
    if ((ready[0].revents & POLLIN) != 0) {
      signalfd_siginfo taken{};
      while (::read(SignalFd_, &taken, sizeof taken) == static_cast<ssize_t>(sizeof taken)) Token_.Request();
    }
    if (ready[1].revents != 0) return;
  }
}

void EndAsInterrupted() {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  (void)sigemptyset(&default_action.sa_mask);  // fails only for a null set
  // These fail only for a signal number that is not valid, and SIGINT is.
  (void)::sigaction(SIGINT, &default_action, nullptr);
  const sigset_t interrupt = SignalSet({SIGINT});
  (void)::pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
  (void)::raise(SIGINT);
}

}  // namespace kaldrex
