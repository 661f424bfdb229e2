/*
 * Turns seconds since the epoch into local dates and times through a direct-mapped table of UTC
 * days. TimeOf marks a day's slot as seen once, then on the next visit as plain or tested; a plain
 * slot answers by arithmetic, the others through localtime_r. Two days that share a slot push each
 * other out, which costs repeated calls and tests.
 */
#include "platform/local_days.h"

#include <algorithm>
#include <bit>
#include <chrono>

namespace kaldrex {
namespace {

constexpr std::int64_t kSecondsPerDay = 24 * 60 * 60;
// The calendar arithmetic below holds for these years.
constexpr int kFirstPlainYear = 1;
constexpr int kLastPlainYear = 9999;

// Rounds down for a positive divisor, so times before 1970 fall in the right day: second -1 is in
// day -1, where plain division gives 0.
std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor) {
  return value / divisor - (value % divisor < 0 ? 1 : 0);
}

CivilDate DateOf(std::int64_t local_seconds) {
  const std::chrono::year_month_day date{
      std::chrono::sys_days{std::chrono::days{FloorDivide(local_seconds, kSecondsPerDay)}}};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day()))};
}

// True when localtime_r reads seconds as seconds + offset, offset and all.
bool IsPlain(std::time_t seconds, long offset) {
  std::tm local{};
  if (::localtime_r(&seconds, &local) == nullptr || local.tm_gmtoff != offset) return false;
  const std::int64_t shifted = seconds + offset;
  const std::int64_t second_of_day = shifted - FloorDivide(shifted, kSecondsPerDay) * kSecondsPerDay;
  return second_of_day == local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec &&
         DateOf(shifted) == CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace

LocalDays::LocalDays() : LocalDays(0, kDefaultSlots) {}

LocalDays::LocalDays(std::time_t first, std::time_t last, std::size_t count)
    : LocalDays(FloorDivide(std::min(first, last), kSecondsPerDay), [&] {
        const auto span = static_cast<std::uint64_t>(FloorDivide(std::max(first, last), kSecondsPerDay) -
                                                     FloorDivide(std::min(first, last), kSecondsPerDay)) +
                          1;
        // A power of two, as the mask in TimeOf needs: a span of 400 days and 100 times give
        // min(512, 128, 32768) = 128 slots.
        return std::min<std::uint64_t>(
            {std::bit_ceil(span), std::bit_ceil(std::max<std::size_t>(count, 1)), kMostSlots});
      }()) {}

LocalDays::LocalDays(std::int64_t first_day, std::size_t slots) : FirstDay_(first_day), Slots_(slots) {}

CivilDate LocalDays::DayOf(std::time_t seconds) { return TimeOf(seconds).Date; }

LocalTime LocalDays::TimeOf(std::time_t seconds) {
  const std::int64_t utc_day = FloorDivide(seconds, kSecondsPerDay);
  // A day before FirstDay_ wraps round as unsigned and still lands inside the table: -1 with 2048
  // slots is slot 2047.
  Slot& slot = Slots_[static_cast<std::size_t>(utc_day - FirstDay_) & (Slots_.size() - 1)];
  if (slot.UtcDay == utc_day && slot.Kind == kPlain) {
    const std::int64_t shifted = seconds + slot.Offset;
    const auto second_of_day = static_cast<int>(shifted - FloorDivide(shifted, kSecondsPerDay) * kSecondsPerDay);
    return {DateOf(shifted), second_of_day / 3600, second_of_day / 60 % 60, second_of_day % 60, slot.Offset, true};
  }
  std::tm local{};
  if (::localtime_r(&seconds, &local) == nullptr) return {};
  // A new slot's UtcDay of 0 is also a real day, 1970-01-01, so kEmpty has to be checked too.
  if (slot.UtcDay != utc_day || slot.Kind == kEmpty) {
    slot = {utc_day, 0, kSeenOnce};
  } else if (slot.Kind == kSeenOnce) {
    const std::time_t first = utc_day * kSecondsPerDay;
    // Both ends of the day are held against the offset of the time asked for, so a clock change on
    // either side of it shows.
    const bool plain = local.tm_year + 1900 >= kFirstPlainYear && local.tm_year + 1900 <= kLastPlainYear &&
                       IsPlain(first, local.tm_gmtoff) && IsPlain(first + kSecondsPerDay - 1, local.tm_gmtoff);
    slot = {utc_day, local.tm_gmtoff, plain ? kPlain : kTested};
  }
  return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
          local.tm_hour,
          local.tm_min,
          local.tm_sec,
          local.tm_gmtoff,
          true};
}

}  // namespace kaldrex
