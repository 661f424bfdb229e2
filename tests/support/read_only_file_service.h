#pragma once
// A base for file services that only read (worksheets in memory): every
// write fails as on a read-only file system, and there is nothing to lock
// or sweep.

#include <memory>
#include <system_error>

#include "platform/file_service.h"

namespace kaldrex::testing {

class ReadOnlyFileService : public FileService {
 public:
  IdentifiedFile Identify(const std::string&) override { return {}; }
  Staging Stage(const std::string&, std::string_view, const std::string&) override { return {nullptr, Refused()}; }
  std::error_code Flush(StagedFile&) override { return Refused(); }
  std::error_code Commit(StagedFile&) override { return Refused(); }
  std::unique_ptr<SignalHold> HoldEndingSignals() override { return std::make_unique<SignalHold>(); }
  void SweepStrays(std::span<const std::string>, const std::vector<std::string>*) override {}
  LockTry TryLock(const std::string&) override { return {nullptr, Refused()}; }

 private:
  static std::error_code Refused() { return std::make_error_code(std::errc::read_only_file_system); }
};

}  // namespace kaldrex::testing
