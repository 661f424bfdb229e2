#include "platform/local_days.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "support/scoped_time_zone.h"

namespace kaldrex {
namespace {

using testing::ScopedTimeZone;

LocalTime ByLocaltime(std::time_t at) {
  std::tm local{};
  if (::localtime_r(&at, &local) == nullptr) return {};
  return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
          local.tm_hour,
          local.tm_min,
          local.tm_sec,
          local.tm_gmtoff,
          true};
}

// Times every few minutes (the seconds differing too) around clock changes at 02:00, at midnight and by
// half an hour, met three times over, first in order and then backwards: a
// day is remembered at its second visit, so each order has a day remembered
// from either side of its change. Every answer must be localtime_r's.
TEST(LocalDays, AgreeWithLocaltimeAroundClockChanges) {
  constexpr std::time_t kDay = 24 * 60 * 60;
  const std::time_t window_starts[] = {
      1613692800,  // 2021-02-19, before the change of 02-21 (at midnight, BRT)
      1617321600,  // 2021-04-02, before 04-04 (LH)
      1616716800,  // 2021-03-26, before 03-28 (CET)
      1633132800,  // 2021-10-02, before 10-03 (LH)
      1635552000,  // 2021-10-30, before 10-31 (CET)
      1636156800,  // 2021-11-06, before 11-07 (at midnight, BRT)
      0,           // the epoch and the days before it
      -3 * kDay,
  };
  std::vector<std::time_t> times;
  for (const std::time_t start : window_starts)
    for (std::time_t at = start; at < start + 3 * kDay; at += 13 * 60 + 7) times.push_back(at);

  for (const char* zone : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "BRT3BRST,M11.1.0/0,M2.3.0/0", "NPT-5:45",
                           "LHST-10:30LHDT-11,M10.1.0,M4.1.0", "XST+11:59:59"}) {
    const ScopedTimeZone in_zone(zone);
    for (const bool backwards : {false, true}) {
      // Made for no span, for the span of the times, and with room for
      // fewer days than they have.
      const auto [first, last] = std::minmax_element(times.begin(), times.end());
      for (LocalDays days : {LocalDays(), LocalDays(*first, *last, times.size()), LocalDays(*first, *last, 2)}) {
        for (int visit = 0; visit < 3; ++visit) {
          for (std::size_t k = 0; k < times.size(); ++k) {
            const std::time_t at = backwards ? times[times.size() - 1 - k] : times[k];
            // The day alone, or with the time: one answer either way.
            if (k % 2 == 0) {
              ASSERT_EQ(days.DayOf(at), ByLocaltime(at).Date)
                  << zone << (backwards ? ", backwards" : "") << ", at " << at;
            } else {
              ASSERT_EQ(days.TimeOf(at), ByLocaltime(at)) << zone << (backwards ? ", backwards" : "") << ", at " << at;
            }
          }
        }
      }
    }
  }
}

// Files dated over sixty years, each day met at several hours: a table made
// for the span answers as localtime_r does everywhere in it.
TEST(LocalDays, ATableForALongSpanAgreesWithLocaltime) {
  constexpr std::time_t kDay = 24 * 60 * 60;
  constexpr std::time_t kFirst = -3650 * kDay;  // 1960
  constexpr std::time_t kLast = 18250 * kDay;   // 2019
  for (const char* zone : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "NPT-5:45"}) {
    const ScopedTimeZone in_zone(zone);
    LocalDays days(kFirst, kLast, 100'000);
    for (const std::time_t hour : {1, 23, 12, 5}) {
      for (std::time_t at = kFirst + hour * 3600; at <= kLast; at += 7 * kDay + 3) {
        ASSERT_EQ(days.DayOf(at), ByLocaltime(at).Date) << zone << ", at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace kaldrex
