#pragma once
// A point in time as ISO 8601 local time with its offset from UTC, as the
// time zone (TZ) has it then: "2024-03-05T14:22:01+01:00", "+00:00" for UTC.

#include <string>

#include "platform/local_days.h"

namespace kaldrex {

// Empty when the time cannot be had as a local time.
std::string Iso8601LocalTime(const LocalTime& time);

}  // namespace kaldrex
