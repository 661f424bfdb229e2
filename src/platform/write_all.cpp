#include "platform/write_all.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/signal_set.h"

namespace kaldrex {

std::error_code WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return {errno, std::generic_category()};
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// SIGPIPE is held back while writing; one it raised is taken away again
// before the old mask comes back.
std::error_code WriteWithoutSigpipe(int fd, std::string_view bytes) {
  const sigset_t pipe_signal = SignalSet({SIGPIPE});
  sigset_t previous, pending;
  // sigpending and pthread_sigmask fail only for bad pointers or a bad "how",
  // none of which is passed here.
  (void)sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  (void)pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);

  const std::error_code error = WriteAll(fd, bytes);

  if (error == std::errc::broken_pipe && !was_pending) {
    const timespec no_wait{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  (void)pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return error;
}

}  // namespace kaldrex
