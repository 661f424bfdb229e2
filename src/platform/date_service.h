#pragma once
// Today's date, in local time.

namespace kaldrex {

struct CivilDate {
  int Year = 0;
  int Month = 0;  // 1-12
  int Day = 0;    // 1-31

  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

class DateService {
 public:
  virtual ~DateService() = default;
  virtual CivilDate Today() = 0;
};

}  // namespace kaldrex
