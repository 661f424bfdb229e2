#pragma once
// A printer for tests: keeps every job it is given, and fails with a given
// reason on demand. on_print runs while a job is being printed.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/printer.h"

namespace kaldrex::testing {

class RecordingPrinter : public Printer {
 public:
  std::optional<std::string> Print(std::string_view report) override {
    jobs.emplace_back(report);
    if (on_print) on_print();
    return failure;
  }

  std::vector<std::string> jobs;
  std::optional<std::string> failure;  // the reason every job fails with, when set
  std::function<void()> on_print;
};

}  // namespace kaldrex::testing
