/*
 * Turns BUDGET.WK1 into BUDGET in place; a Name without a dot is left alone.
 */
#include "catalogue/strip_extensions.h"

#include <string>

namespace kaldrex {

void StripExtensions(std::vector<WorksheetEntry>& entries) {
  for (WorksheetEntry& entry : entries) {
    if (const std::size_t dot = entry.Name.find('.'); dot != std::string::npos) entry.Name.erase(dot, 4);
  }
}

}  // namespace kaldrex
