#include "platform/local_time_text.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kaldrex {

std::string Iso8601LocalTime(std::int64_t seconds_since_epoch) {
  const auto seconds = static_cast<std::time_t>(seconds_since_epoch);
  std::tm local{};
  if (::localtime_r(&seconds, &local) == nullptr) return {};
  const long offset_minutes = local.tm_gmtoff / 60;
  const long offset = std::labs(offset_minutes);
  char text[64];
  const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                                   local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                   local.tm_sec, offset_minutes < 0 ? '-' : '+', offset / 60, offset % 60);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof text) return {};
  return {text, static_cast<std::size_t>(length)};
}

}  // namespace kaldrex
