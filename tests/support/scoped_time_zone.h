#pragma once
// Sets the TZ variable for its lifetime, then puts back what was there.

#include <ctime>

#include "support/scoped_environment.h"

namespace kaldrex::testing {

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) : Zone_("TZ", zone) { ::tzset(); }

 private:
  // Members go in reverse order: TZ is put back first, then read again.
  struct ReadAgainOnExit {
    ~ReadAgainOnExit() { ::tzset(); }
  } ReadAgain_;
  ScopedEnvironment Zone_;
};

}  // namespace kaldrex::testing
