#pragma once
// A file service that names each step of reading and writing the update's
// own files (all but a worksheet's open) and shows it to AtStep before
// handing the step on, so a test can act at any one of them: stop the run
// there, or ask for a cancel.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "support/forwarding_file_service.h"

namespace kaldrex::testing {

class StepNamingFileService : public ForwardingFileService {
 public:
  using ForwardingFileService::ForwardingFileService;

  FileContents ReadWholeFile(const std::string& name) override {
    AtStep("read " + name);
    return ForwardingFileService::ReadWholeFile(name);
  }
  IdentifiedFile Identify(const std::string& name) override {
    AtStep("identify " + name);
    return ForwardingFileService::Identify(name);
  }
  Staging Stage(const std::string& target, std::string_view bytes, const std::string& mode_from) override {
    AtStep("stage " + target);
    return ForwardingFileService::Stage(target, bytes, mode_from);
  }
  std::error_code Flush(StagedFile& file) override {
    AtStep("flush");
    return ForwardingFileService::Flush(file);
  }
  std::error_code Commit(StagedFile& file) override {
    AtStep("commit");
    return ForwardingFileService::Commit(file);
  }
  std::unique_ptr<SignalHold> HoldEndingSignals() override {
    AtStep("hold signals");
    return ForwardingFileService::HoldEndingSignals();
  }
  void SweepStrays(std::span<const std::string> targets, const std::vector<std::string>* hidden_names) override {
    AtStep("sweep");
    ForwardingFileService::SweepStrays(targets, hidden_names);
  }
  LockTry TryLock(const std::string& name) override {
    AtStep("lock");
    return ForwardingFileService::TryLock(name);
  }

 protected:
  // Called before each step with its name ("read NAME", "identify NAME",
  // "stage TARGET", "flush", "commit", "hold signals", "sweep", "lock"); a
  // throw from it ends the step before it is taken.
  virtual void AtStep(std::string step) = 0;
};

}  // namespace kaldrex::testing
