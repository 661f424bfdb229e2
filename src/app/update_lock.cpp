#include "app/update_lock.h"

#include <string>
#include <thread>

#include "catalogue/catalogue_files.h"

namespace kaldrex {

bool UpdateLock::Warn() const {
  return State == UpdateLockState::kUnlocked &&
         (Error == std::errc::no_lock_available || Error == std::errc::operation_not_supported ||
          Error == std::errc::function_not_supported);
}

UpdateLock LockForUpdate(FileService& files, const LockPatience& patience, const std::function<void()>& waiting) {
  const std::string name(kLockFileName);
  const LockPatience::Clock::time_point start = patience.Now();
  bool said = false;
  for (;;) {
    LockTry attempt = files.TryLock(name);
    if (!attempt.Error) return {UpdateLockState::kHeld, std::move(attempt.Lock), {}};
    if (attempt.Error != std::errc::resource_unavailable_try_again)
      return {UpdateLockState::kUnlocked, nullptr, attempt.Error};
    const auto waited = patience.Now() - start;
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
