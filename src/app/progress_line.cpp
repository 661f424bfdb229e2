/*
 * Formats how far a read has got and keeps that text on one terminal line, each draw starting with
 * a carriage return. Advance and Show both ask the shared pace first, measure the room afresh and
 * hand Draw a text cut to it. Draw records how much of the line is covered, and Clear relies on
 * that record, so the line has to be written through Draw alone.
 */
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
  // 3,725 seconds are 62 minutes, so this gives 1:02:05.
  return std::to_string(minutes / 60) + ":" + two_digits(minutes % 60) + ":" + two_digits(seconds % 60);
}

}  // namespace

std::string ProgressText(std::size_t done, std::size_t total, double reads_per_second, std::size_t most) {
  const std::string counts = GroupedDigits(done) + " of " + GroupedDigits(total);
  std::string text = "Reading worksheets: " + counts;
  if (reads_per_second > 0) {
    // A done beyond total counts as nothing left, since the unsigned difference would wrap to a
    // huge number.
    const double left = static_cast<double>(total > done ? total - done : 0) / reads_per_second;
    const std::string full = text + ", " + GroupedDigits(static_cast<std::size_t>(std::llround(reads_per_second))) +
                             " a second, " + Duration(static_cast<std::size_t>(std::ceil(left))) + " left";
    if (full.size() <= most) return full;
  }
  if (text.size() <= most) return text;
  return counts.substr(0, most);
}

ProgressLine::ProgressLine(std::ostream& terminal, const StreamTerminal& screen, ProgressClock clock)
    : Terminal_(terminal), Screen_(screen), Clock_(std::move(clock)), Pace_(Clock_()) {}

std::size_t ProgressLine::Room() const {
  // A terminal that does not tell is taken to be as wide as most are.
  constexpr int kUsualColumns = 80;
  const int columns = Screen_.Columns();
  return static_cast<std::size_t>((columns > 0 ? columns : kUsualColumns) - 1);
}

void ProgressLine::Advance(std::size_t done, std::size_t total) {
  const auto now = Clock_();
  if (!Reading_) {
    Reading_ = true;
    FirstRead_ = now;
    FirstDone_ = done;
  }
  if (!Pace_.Due(now)) return;
  const double seconds = std::chrono::duration<double>(now - FirstRead_).count();
  // Reads before the first call are left out: 300 done then and 1,300 two seconds later give 500 a
  // second. The first call itself gets 0, so its text has no rate.
  const double rate = seconds > 0 && done > FirstDone_ ? static_cast<double>(done - FirstDone_) / seconds : 0;
  const std::size_t room = Room();
  Draw(ProgressText(done, total, rate, room), room);
}

void ProgressLine::Show(std::string_view text) {
  if (!Pace_.Due(Clock_())) return;
  const std::size_t room = Room();
  Draw(text.substr(0, room), room);
}

void ProgressLine::Draw(std::string_view text, std::size_t room) {
  // The text is this program's own, but nothing reaches a terminal unescaped.
  std::string line = PrintableName(text);
  const std::size_t length = line.size();
  // Blanks over what a longer line before left behind.
  const std::size_t shown = std::min(ShownLength_, room);
  if (length < shown) line.append(shown - length, ' ');
  Terminal_ << '\r' << line << std::flush;
  // Blanks count as covered too: 30 characters drawn over 40 keep 40 on record.
  ShownLength_ = std::max(shown, length);
}

void ProgressLine::Clear() {
  if (ShownLength_ == 0) return;
  Terminal_ << '\r' << std::string(std::min(ShownLength_, Room()), ' ') << '\r' << std::flush;
  ShownLength_ = 0;
}

}  // namespace kaldrex
