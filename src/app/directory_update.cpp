#include "app/directory_update.h"

#include <utility>

#include "app/catalogue_directory.h"
#include "app/update_lock.h"

namespace kaldrex {

namespace {

// Calls over() as the scope ends, however it ends.
class CalledAtEnd {
 public:
  explicit CalledAtEnd(const std::function<void()>& over) : Over_(over) {}
  CalledAtEnd(const CalledAtEnd&) = delete;
  CalledAtEnd& operator=(const CalledAtEnd&) = delete;
  ~CalledAtEnd() {
    if (Over_) Over_();
  }

 private:
  const std::function<void()>& Over_;
};

}  // namespace

DirectoryUpdate UpdateDirectory(Services& services, RunState& state, const DirectoryUpdateHooks& hooks,
                                const CancelToken* cancel) {
  DirectoryUpdate result;
  // Looked up once, before the wait: every message and the list name the same directory.
  const CatalogueDirectory where = LocateCatalogue(services.Directories, state.NamedDir);
  result.Printable = where.Printable;
  // Held to the end of the write: another update waits, and then gives up
  // rather than overwrite what this one writes.
  const UpdateLock lock = LockForUpdate(
      services.Files, state.UpdateLockPatience,
      [&] {
        if (hooks.Waiting) hooks.Waiting(result.Printable);
      },
      cancel);
  if (lock.State == UpdateLockState::kBusy) {
    result.End = DirectoryUpdateEnd::kBusy;
    return result;
  }
  if (lock.Warn() && hooks.Unlocked) hooks.Unlocked(result.Printable, lock.Error);
  PendingUpdate pending = ScanForUpdate(state, services, where, cancel);
  const ScanOutcome scan = pending.Outcome;
  const auto stop = [&](DirectoryUpdateEnd end, const std::error_code& error) {
    result.End = end;
    result.Error = error;
    return result;
  };
  if (scan.ListError) return stop(DirectoryUpdateEnd::kListUnreadable, scan.ListError);
  if (scan.NamesError) return stop(DirectoryUpdateEnd::kNamesUnreadable, scan.NamesError);
  if (scan.ScanError) return stop(DirectoryUpdateEnd::kDirectoryUnreadable, scan.ScanError);
  if (scan.Found == 0) return stop(DirectoryUpdateEnd::kNoWorksheets, {});
  {
    const CalledAtEnd over(hooks.ReadingOver);
    result.Summary = FinishUpdate(std::move(pending), services, hooks.Progress, cancel);
  }
  if (result.Summary.WriteStop != CatalogueWriteStop::kNone) result.End = DirectoryUpdateEnd::kNotWritten;
  return result;
}

}  // namespace kaldrex
