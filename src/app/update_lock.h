#pragma once
// The lock an update holds on its directory (see kLockFileName), and how
// long it waits for another update to let go of it.

#include <chrono>
#include <functional>
#include <memory>
#include <system_error>

#include "platform/cancel_token.h"
#include "platform/file_service.h"

namespace kaldrex {

// The clock and the sleep are the real ones unless a test puts in its own.
struct LockPatience {
  using Clock = std::chrono::steady_clock;
  std::chrono::milliseconds GiveUpAfter{10'000};
  std::chrono::milliseconds SayWaitingAfter{1'000};
  std::chrono::milliseconds TryEvery{50};
  std::function<Clock::time_point()> Now = [] { return Clock::now(); };
  std::function<void(std::chrono::milliseconds)> Sleep;  // empty: this thread sleeps
};

enum class UpdateLockState {
  kHeld,      // this update alone may write
  kUnlocked,  // no lock could be had here (Error says why): the update goes on without one
  kBusy,      // another update held it all the while: this one must not write
};

struct UpdateLock {
  UpdateLockState State = UpdateLockState::kUnlocked;
  std::unique_ptr<FileLock> Lock;  // set for kHeld
  std::error_code Error;           // kUnlocked: why
  // kUnlocked for a reason worth a line to the user: the file system has no
  // locks (or none on a file opened only for reading, as NFS), or the lock
  // file is no regular file. A lock file that cannot be made (a directory
  // that may not be written, or has gone) is not: the write or the scan
  // fails for the same reason and says so.
  bool Warn() const;
};

// Takes the lock of the current directory's catalogue, trying again every
// TryEvery while another update holds it, calling waiting once when it has
// waited SayWaitingAfter, and giving up after GiveUpAfter. Throws Cancelled
// when cancel (when not null) is requested while it waits.
UpdateLock LockForUpdate(FileService& files, const LockPatience& patience, const std::function<void()>& waiting,
                         const CancelToken* cancel = nullptr);

}  // namespace kaldrex
