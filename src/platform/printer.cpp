/*
 * Gives PrinterError values their std::error_code form: one shared category object supplies the
 * words for each error and makes the codes.
 */
#include "platform/printer.h"

#include "platform/enum_error_category.h"

namespace kaldrex {

namespace {

const char* Describe(PrinterError error) {
  switch (error) {
    case PrinterError::kNoSpooler:
      return "no print spooler found";
    case PrinterError::kJobFailed:
      return "the print job failed";
    case PrinterError::kJobStoppedReading:
      return "the print spooler stopped reading the report";
    case PrinterError::kNoPrinter:
      return "no printer in this mode";
  }
  // Reached only by a value that is none of the enumerators.
  return "printer error";
}

const EnumErrorCategory<PrinterError>& Category() {
  // Error categories compare by address, so everything here must use this one instance.
  static const EnumErrorCategory<PrinterError> category("printer", Describe);
  return category;
}

}  // namespace

const std::error_category& PrinterCategory() { return Category(); }

std::error_code MakeError(PrinterError error) { return Category().Make(error); }

}  // namespace kaldrex
