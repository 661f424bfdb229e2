#include "app/progress_line.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <utility>

#include "text/grouped_digits.h"
#include "text/printable_name.h"

namespace kaldrex {

namespace {

// Seconds as M:SS, or H:MM:SS from an hour on.
std::string Duration(std::size_t seconds) {
  const auto two_digits = [](std::size_t value) { return (value < 10 ? "0" : "") + std::to_string(value); };
  const std::size_t minutes = seconds / 60;
  if (minutes < 60) return std::to_string(minutes) + ":" + two_digits(seconds % 60);
  return std::to_string(minutes / 60) + ":" + two_digits(minutes % 60) + ":" + two_digits(seconds % 60);
}

}  // namespace

std::string ProgressText(std::size_t done, std::size_t total, double reads_per_second) {
  std::string text = "Reading worksheets: " + GroupedDigits(done) + " of " + GroupedDigits(total);
  if (reads_per_second > 0) {
    const double left = static_cast<double>(total > done ? total - done : 0) / reads_per_second;
    text += ", " + GroupedDigits(static_cast<std::size_t>(std::llround(reads_per_second))) + " a second, " +
            Duration(static_cast<std::size_t>(std::ceil(left))) + " left";
  }
  return text;
}

ProgressLine::ProgressLine(std::ostream& terminal, ProgressClock clock)
    : Terminal_(terminal), Clock_(std::move(clock)), Pace_(Clock_()) {}

void ProgressLine::Advance(std::size_t done, std::size_t total) {
  const auto now = Clock_();
  if (!Reading_) {
    Reading_ = true;
    FirstRead_ = now;
    FirstDone_ = done;
  }
  if (!Pace_.Due(now)) return;
  const double seconds = std::chrono::duration<double>(now - FirstRead_).count();
  const double rate = seconds > 0 && done > FirstDone_ ? static_cast<double>(done - FirstDone_) / seconds : 0;
  // The text is this program's own, but nothing reaches a terminal unescaped.
  std::string line = PrintableName(ProgressText(done, total, rate));
  const std::size_t length = line.size();
  // Blanks over what a longer line before left behind.
  if (length < ShownLength_) line.append(ShownLength_ - length, ' ');
  Terminal_ << '\r' << line << std::flush;
  ShownLength_ = std::max(ShownLength_, length);
}

void ProgressLine::Clear() {
  if (ShownLength_ == 0) return;
  Terminal_ << '\r' << std::string(ShownLength_, ' ') << '\r' << std::flush;
  ShownLength_ = 0;
}

}  // namespace kaldrex
