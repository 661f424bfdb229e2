#pragma once
// DateService on the system clock and the local time zone.

#include <ctime>

#include "platform/date_service.h"

namespace kaldrex {

class SystemDateService : public DateService {
 public:
  CivilDate Today() override;
};

// The local calendar day of a point in time given in seconds since the epoch.
CivilDate LocalCivilDate(std::time_t seconds);

}  // namespace kaldrex
