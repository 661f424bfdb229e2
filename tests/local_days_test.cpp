#include "platform/local_days.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "support/scoped_time_zone.h"

namespace kaldrex {
namespace {

using testing::ScopedTimeZone;

constexpr std::time_t kDay = 24 * 60 * 60;

std::string Text(const CivilDate& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.Year, date.Month, date.Day);
  return text;
}

// "2000-02-29 00:00:00 +20700": the offset in seconds east of UTC.
std::string Text(const LocalTime& time) {
  if (!time.Known) return "unknown";
  char text[64];
  std::snprintf(text, sizeof text, "%s %02d:%02d:%02d %+ld", Text(time.Date).c_str(), time.Hour, time.Minute,
                time.Second, time.Offset);
  return text;
}

// What localtime_r makes of at, in the same form, its calendar fields read
// by strftime so that the expectation owes nothing to the code's own reading
// of a std::tm.
std::string LocaltimeText(std::time_t at, bool with_time) {
  std::tm local{};
  if (::localtime_r(&at, &local) == nullptr) return "unknown";
  char date_time[32];
  if (std::strftime(date_time, sizeof date_time, "%Y-%m-%d %H:%M:%S", &local) == 0) return "unknown";
  if (!with_time) return std::string(date_time, std::strlen("YYYY-MM-DD"));
  char text[64];
  std::snprintf(text, sizeof text, "%s %+ld", date_time, local.tm_gmtoff);
  return text;
}

// Local times worked out by hand: leap days (2000 and 2024 have one, 1900
// and 2100 none), month and year ends, both sides of the epoch, offsets of
// odd minutes and seconds, and clock changes of an hour and of half an hour.
struct KnownTime {
  const char* Zone;
  std::time_t At;
  LocalTime Local;
};

constexpr const char* kCet = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* kLordHowe = "LHST-10:30LHDT-11,M10.1.0,M4.1.0";

const KnownTime kKnownTimes[] = {
    {"UTC0", 0, {{1970, 1, 1}, 0, 0, 0, 0, true}},
    {"UTC0", -1, {{1969, 12, 31}, 23, 59, 59, 0, true}},
    {"UTC0", 951782399, {{2000, 2, 28}, 23, 59, 59, 0, true}},
    {"UTC0", 951782400, {{2000, 2, 29}, 0, 0, 0, 0, true}},
    {"UTC0", 951868799, {{2000, 2, 29}, 23, 59, 59, 0, true}},
    {"UTC0", 951868800, {{2000, 3, 1}, 0, 0, 0, 0, true}},
    {"UTC0", -2203891201, {{1900, 2, 28}, 23, 59, 59, 0, true}},
    {"UTC0", -2203891200, {{1900, 3, 1}, 0, 0, 0, 0, true}},
    {"UTC0", 4107542399, {{2100, 2, 28}, 23, 59, 59, 0, true}},
    {"UTC0", 4107542400, {{2100, 3, 1}, 0, 0, 0, 0, true}},
    {"UTC0", 1709211723, {{2024, 2, 29}, 13, 2, 3, 0, true}},
    {"UTC0", 1619827199, {{2021, 4, 30}, 23, 59, 59, 0, true}},
    {"UTC0", 1619827200, {{2021, 5, 1}, 0, 0, 0, 0, true}},
    {"UTC0", 1640995199, {{2021, 12, 31}, 23, 59, 59, 0, true}},
    {"UTC0", 1640995200, {{2022, 1, 1}, 0, 0, 0, 0, true}},
    {"NPT-5:45", 951761699, {{2000, 2, 28}, 23, 59, 59, 20700, true}},
    {"NPT-5:45", 951761700, {{2000, 2, 29}, 0, 0, 0, 20700, true}},
    {"XST+11:59:59", 951911998, {{2000, 2, 29}, 23, 59, 59, -43199, true}},
    {"XST+11:59:59", 951911999, {{2000, 3, 1}, 0, 0, 0, -43199, true}},
    {kCet, 1609455600, {{2021, 1, 1}, 0, 0, 0, 3600, true}},
    {kCet, 1625092200, {{2021, 7, 1}, 0, 30, 0, 7200, true}},
    {kCet, 1616893199, {{2021, 3, 28}, 1, 59, 59, 3600, true}},
    {kCet, 1616893200, {{2021, 3, 28}, 3, 0, 0, 7200, true}},
    {kLordHowe, 1633188599, {{2021, 10, 3}, 1, 59, 59, 37800, true}},
    {kLordHowe, 1633188600, {{2021, 10, 3}, 2, 30, 0, 39600, true}},
};

// Each time asked for three times, so that its day is remembered and the
// last answer comes from the day's offset where the day has no clock change.
TEST(LocalDays, KnownTimesGetTheirLocalDateAndTime) {
  for (const KnownTime& known : kKnownTimes) {
    const ScopedTimeZone in_zone(known.Zone);
    for (LocalDays days : {LocalDays(), LocalDays(known.At - kDay, known.At + kDay, 3)}) {
      for (int visit = 0; visit < 3; ++visit) {
        SCOPED_TRACE(::testing::Message() << known.Zone << ", at " << known.At << ", visit " << visit);
        EXPECT_EQ(Text(days.TimeOf(known.At)), Text(known.Local));
        EXPECT_EQ(Text(days.DayOf(known.At)), Text(known.Local.Date));
      }
    }
  }
}

// Times every few minutes (the seconds differing too) around clock changes at 02:00, at midnight and by
// half an hour, met three times over, first in order and then backwards: a
// day is remembered at its second visit, so each order has a day remembered
// from either side of its change. Every answer must be localtime_r's.
TEST(LocalDays, AgreeWithLocaltimeAroundClockChanges) {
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

  for (const char* zone : {"UTC0", kCet, "BRT3BRST,M11.1.0/0,M2.3.0/0", "NPT-5:45", kLordHowe, "XST+11:59:59"}) {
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
              ASSERT_EQ(Text(days.DayOf(at)), LocaltimeText(at, false))
                  << zone << (backwards ? ", backwards" : "") << ", at " << at;
            } else {
              ASSERT_EQ(Text(days.TimeOf(at)), LocaltimeText(at, true))
                  << zone << (backwards ? ", backwards" : "") << ", at " << at;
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
  constexpr std::time_t kFirst = -3650 * kDay;  // 1960
  constexpr std::time_t kLast = 18250 * kDay;   // 2019
  for (const char* zone : {"UTC0", kCet, "NPT-5:45"}) {
    const ScopedTimeZone in_zone(zone);
    LocalDays days(kFirst, kLast, 100'000);
    for (const std::time_t hour : {1, 23, 12, 5}) {
      for (std::time_t at = kFirst + hour * 3600; at <= kLast; at += 7 * kDay + 3) {
        ASSERT_EQ(Text(days.DayOf(at)), LocaltimeText(at, false)) << zone << ", at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace kaldrex
