#pragma once
// A date service whose today is whatever the test set.

#include "platform/date_service.h"

namespace kaldrex::testing {

class FixedDateService : public DateService {
 public:
  FixedDateService() = default;
  explicit FixedDateService(CivilDate day) : Day(day) {}
  CivilDate Today() override { return Day; }

  CivilDate Day{2026, 12, 22};
};

}  // namespace kaldrex::testing
