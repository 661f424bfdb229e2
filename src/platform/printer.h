#pragma once
// The printer channel: where printed reports go. Opened once at start-up and
// kept for the whole run; every report is sent whole, as one job.

#include <string>
#include <string_view>
#include <system_error>

namespace kaldrex {

// How a job went: Error is clear when it was printed. Otherwise Reason says
// why in words for the user (for example "lp exited with status 1"); Error is
// the system's error, or a PrinterError when the job itself failed.
struct PrintResult {
  std::error_code Error;
  std::string Reason;
};

enum class PrinterError {
  kNoSpooler = 1,
  kJobFailed,
  kJobStoppedReading,
  kNoPrinter,
};
const std::error_category& PrinterCategory();
std::error_code MakeError(PrinterError error);

class Printer {
 public:
  virtual ~Printer() = default;
  [[nodiscard]] virtual PrintResult Print(std::string_view report) = 0;
};

// For runs that never print (batch modes, benchmarks).
class NoPrinter : public Printer {
 public:
  PrintResult Print(std::string_view) override {
    return {MakeError(PrinterError::kNoPrinter), "no printer in this mode"};
  }
};

}  // namespace kaldrex
