/*
 * Tries for the lock file until it is held, cannot be had, or patience runs out. Each ending has
 * its own state, and Warn picks out the failures that no later step would report.
 */
#include "app/update_lock.h"

#include <string>
#include <thread>

#include "catalogue/catalogue_files.h"

namespace kaldrex {

bool UpdateLock::Warn() const {
  if (State != UpdateLockState::kUnlocked) return false;
  for (const std::errc write_fails_too :
       {std::errc::permission_denied, std::errc::operation_not_permitted, std::errc::read_only_file_system,
        std::errc::no_such_file_or_directory, std::errc::not_a_directory}) {
    if (Error == write_fails_too) return false;
  }
  return true;
}

UpdateLock LockForUpdate(FileService& files, const LockPatience& patience, const std::function<void()>& waiting,
                         const CancelToken* cancel) {
  const std::string name(kLockFileName);
  const LockPatience::Clock::time_point start = patience.Now();
  bool said = false;
  for (;;) {
    ThrowIfCancelled(cancel);
    LockTry attempt = files.TryLock(name);
    if (!attempt.Error) return {UpdateLockState::kHeld, std::move(attempt.Lock), {}};
    // Only this error means another update holds the lock; for others, waiting is not tried.
    if (attempt.Error != std::errc::resource_unavailable_try_again)
      return {UpdateLockState::kUnlocked, nullptr, attempt.Error};
    const auto waited = patience.Now() - start;
    // Checked after a failed try, so even a GiveUpAfter of zero tries once.
    if (waited >= patience.GiveUpAfter) return {UpdateLockState::kBusy, nullptr, attempt.Error};
    if (!said && waited >= patience.SayWaitingAfter) {
      said = true;
      if (waiting) waiting();
    }
    if (patience.Sleep)
      patience.Sleep(patience.TryEvery);
    else
      std::this_thread::sleep_for(patience.TryEvery);
  }
}

}  // namespace kaldrex
