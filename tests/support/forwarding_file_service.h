#pragma once
// A file service that hands every call to another one: a base for tests that
// change what one step does (fail it, act before it, stop the run there) and
// leave the rest to real files.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/file_service.h"

namespace kaldrex::testing {

class ForwardingFileService : public FileService {
 public:
  explicit ForwardingFileService(FileService& inner) : Inner_(inner) {}

  OpenedFile OpenForReading(const std::string& name) override { return Inner_.OpenForReading(name); }
  FileContents ReadWholeFile(const std::string& name) override { return Inner_.ReadWholeFile(name); }
  IdentifiedFile Identify(const std::string& name) override { return Inner_.Identify(name); }
  Staging Stage(const std::string& target, std::string_view bytes, const std::string& mode_from) override {
    return Inner_.Stage(target, bytes, mode_from);
  }
  std::error_code Flush(StagedFile& file) override { return Inner_.Flush(file); }
  std::error_code Commit(StagedFile& file) override { return Inner_.Commit(file); }
  std::unique_ptr<SignalHold> HoldEndingSignals() override { return Inner_.HoldEndingSignals(); }
  void SweepStrays(std::span<const std::string> targets, const std::vector<std::string>* hidden_names) override {
    Inner_.SweepStrays(targets, hidden_names);
  }
  LockTry TryLock(const std::string& name) override { return Inner_.TryLock(name); }

 private:
  FileService& Inner_;
};

}  // namespace kaldrex::testing
