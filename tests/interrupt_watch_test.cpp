// SIGINT while an InterruptWatch lives: the token is requested and the
// process goes on, also for a SIGINT that only the watch's end can take; the
// signal mask is as before once the watch has gone.

#include "platform/interrupt_watch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace kaldrex {
namespace {

bool InterruptBlocked() {
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, SIGINT) == 1;
}

TEST(InterruptWatch, SigintRequestsTheTokenInsteadOfEndingTheProcess) {
  ASSERT_FALSE(InterruptBlocked());
  CancelToken token;
  {
    const InterruptWatch watch(token);
    ASSERT_TRUE(watch.Watching());
    EXPECT_TRUE(InterruptBlocked());
    ASSERT_EQ(::kill(::getpid(), SIGINT), 0);  // to the process, as the terminal sends it
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!token.Requested() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(token.Requested()) << "the watch's thread never took it";
  }
  EXPECT_FALSE(InterruptBlocked());
}

TEST(InterruptWatch, ASigintPendingWhenTheWatchEndsStillCounts) {
  CancelToken token;
  {
    const InterruptWatch watch(token);
    // To this thread alone, where it waits, held back, for the watch to end.
    ASSERT_EQ(::raise(SIGINT), 0);
  }
  EXPECT_TRUE(token.Requested());
  EXPECT_FALSE(InterruptBlocked());
}

}  // namespace
}  // namespace kaldrex
