#pragma once
// DateService on the system clock and the local time zone.

#include "platform/date_service.h"

namespace kaldrex {

class SystemDateService : public DateService {
 public:
  CivilDate Today() override;
};

}  // namespace kaldrex
