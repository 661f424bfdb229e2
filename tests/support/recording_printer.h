#pragma once
// A printer for tests: keeps every job it is given, and fails with a given
// reason on demand. OnPrint runs while a job is being printed.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/printer.h"

namespace kaldrex::testing {

class RecordingPrinter : public Printer {
 public:
  PrintResult Print(std::string_view report) override {
    Jobs.emplace_back(report);
    if (OnPrint) OnPrint();
    if (!Failure) return {};
    return {MakeError(PrinterError::kJobFailed), *Failure};
  }

  std::vector<std::string> Jobs;
  std::optional<std::string> Failure;  // the reason every job fails with, when set
  std::function<void()> OnPrint;
};

}  // namespace kaldrex::testing
