#pragma once
// The printer channel: where printed reports go. Opened once at start-up and
// kept for the whole run; every report is sent whole, as one job.

#include <optional>
#include <string>
#include <string_view>

namespace kaldrex {

class Printer {
 public:
  virtual ~Printer() = default;
  // Sends one report. Returns nothing when it was printed, else the reason it
  // was not, in words for the user (for example "lp exited with status 1").
  [[nodiscard]] virtual std::optional<std::string> Print(std::string_view report) = 0;
};

}  // namespace kaldrex
