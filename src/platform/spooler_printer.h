#pragma once
// A printer that hands every report to the system print spooler as one job:
// the spooler command is found on PATH, started without a shell, fed the
// report on its standard input, and its exit status decides the outcome. Its
// own output is kept off the screen; the first line it writes to its error
// output becomes part of the reason when the job fails.

#include <string>
#include <vector>

#include "platform/printer.h"

namespace kaldrex {

class SpoolerPrinter : public Printer {
 public:
  // command: the program and its arguments.
  explicit SpoolerPrinter(std::vector<std::string> command = {"lp"});

  PrintResult Print(std::string_view report) override;

 private:
  std::vector<std::string> Command_;
};

}  // namespace kaldrex
