/*
 * Formats a LocalTime as text, with the offset cut to whole minutes.
 */
#include "platform/local_time_text.h"

#include <cstdio>
#include <cstdlib>

namespace kaldrex {

std::string Iso8601LocalTime(const LocalTime& time) {
  if (!time.Known) return {};
  // The sign comes from the whole offset, since the hours alone can lose it: -1800 seconds is -30
  // minutes, written -00:30.
  const long offset_minutes = time.Offset / 60;
  const long offset = std::labs(offset_minutes);
  char text[64];
  const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", time.Date.Year,
                                   time.Date.Month, time.Date.Day, time.Hour, time.Minute, time.Second,
                                   offset_minutes < 0 ? '-' : '+', offset / 60, offset % 60);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof text) return {};
  return {text, static_cast<std::size_t>(length)};
}

}  // namespace kaldrex
