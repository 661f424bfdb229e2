/*
 * Writes a count with a comma wherever the digits still to come are a multiple of three.
 */
#include "text/grouped_digits.h"

namespace kaldrex {

std::string GroupedDigits(std::size_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    // The test for 0 keeps 100 from becoming ",100".
    if (at > 0 && (digits.size() - at) % 3 == 0) grouped += ',';
    grouped += digits[at];
  }
  return grouped;
}

}  // namespace kaldrex
