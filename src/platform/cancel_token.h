#pragma once
// A request to stop a long piece of work (an update) before its end: made
// from any thread, or by an InterruptWatch when Ctrl-C comes, and seen by the
// work at the points where it looks. A look is one atomic load, so the work
// may look before every item it takes.

#include <atomic>

namespace kaldrex {

// Thrown where the work looks and finds the stop requested: the work unwinds
// (its temporary files and locks go with it) to the caller that set it going.
struct Cancelled {};

class CancelToken {
 public:
  void Request() noexcept { Requested_.store(true, std::memory_order_relaxed); }
  bool Requested() const noexcept { return Requested_.load(std::memory_order_relaxed); }

 private:
  // Set from a thread that only waits for signals, and read by every worker.
  std::atomic<bool> Requested_{false};
  static_assert(std::atomic<bool>::is_always_lock_free);
};

// Throws Cancelled when token (which may be null: work that cannot be
// stopped) has been requested.
inline void ThrowIfCancelled(const CancelToken* token) {
  if (token != nullptr && token->Requested()) throw Cancelled{};
}

}  // namespace kaldrex
