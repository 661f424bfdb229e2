#pragma once
// The local calendar days (and times of day) of points in time, as
// localtime_r gives them, for listings that date many files: localtime_r runs once per UTC day met rather
// than once per file. A UTC day is remembered with its UTC offset only when
// localtime_r agrees with plain arithmetic on that offset at both its ends;
// a day with a clock change, or a time zone that counts leap seconds, fails
// that test and keeps asking localtime_r. A day is tested on its second
// visit, so times on all different days cost no more than localtime_r alone.
// Uses the time zone as it is when each day is first met. Days are kept in a
// table with a place for each day of the span it is made for, so a listing
// whose dates span many years meets no day twice for want of room.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <vector>

#include "platform/date_service.h"

namespace kaldrex {

// A point in time as the local clock shows it.
struct LocalTime {
  CivilDate Date;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  long Offset = 0;     // seconds east of UTC
  bool Known = false;  // false when localtime_r failed (the rest is 0)

  friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

class LocalDays {
 public:
  // Room for kDefaultSlots days.
  LocalDays();
  // Room for the days from that of first to that of last (either order),
  // but no more than count times met can use, nor kMostSlots.
  LocalDays(std::time_t first, std::time_t last, std::size_t count);

  static constexpr std::size_t kDefaultSlots = 2048;               // more than five years
  static constexpr std::size_t kMostSlots = std::size_t{1} << 15;  // about ninety years

  // The local day of seconds; all zeros when localtime_r fails.
  CivilDate DayOf(std::time_t seconds);
  // The local time of seconds, by the same rules.
  LocalTime TimeOf(std::time_t seconds);

 private:
  enum State : std::uint8_t { kEmpty, kSeenOnce, kTested, kPlain };

  struct Slot {
    std::int64_t UtcDay = 0;
    long Offset = 0;  // seconds east of UTC, when kPlain
    State Kind = kEmpty;
  };

  explicit LocalDays(std::int64_t first_day, std::size_t slots);

  std::int64_t FirstDay_;  // the day that takes slot 0
  std::vector<Slot> Slots_;
};

}  // namespace kaldrex
