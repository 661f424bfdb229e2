#include "platform/printer.h"

namespace kaldrex {

namespace {

class PrinterErrorCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "printer"; }
  std::string message(int condition) const override {
    switch (static_cast<PrinterError>(condition)) {
      case PrinterError::kNoSpooler:
        return "no print spooler found";
      case PrinterError::kJobFailed:
        return "the print job failed";
      case PrinterError::kJobStoppedReading:
        return "the print spooler stopped reading the report";
      case PrinterError::kNoPrinter:
        return "no printer in this mode";
    }
    return "printer error";
  }
};

}  // namespace

const std::error_category& PrinterCategory() {
  static const PrinterErrorCategory category;
  return category;
}

std::error_code MakeError(PrinterError error) { return {static_cast<int>(error), PrinterCategory()}; }

}  // namespace kaldrex
