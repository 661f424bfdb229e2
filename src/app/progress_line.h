#pragma once
// The progress line of a long batch update on a terminal: one line that
// rewrites itself in place, such as
//   Reading worksheets: 12,345 of 100,000, 8,210 a second, 0:11 left
// It appears and is redrawn at the pace of progress_pace.h (a short update
// shows nothing), and Clear takes it away before anything else is written.

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

#include "app/progress_pace.h"
#include "catalogue/description_extraction.h"
#include "platform/stream_terminal.h"

namespace kaldrex {

// The line's text for done of total worksheets read, with the rate and the
// time left once there is a rate (reads_per_second above 0): the longest of
// its forms that has at most most characters, down to "12,345 of 100,000",
// which is cut to fit.
std::string ProgressText(std::size_t done, std::size_t total, double reads_per_second,
                         std::size_t most = std::string::npos);

class ProgressLine : public ReadProgress {
 public:
  // The run counts as started now, by clock. The line is written to
  // terminal, which screen says the width of: it never reaches the last
  // column, so that no terminal wraps it.
  ProgressLine(std::ostream& terminal, const StreamTerminal& screen, ProgressClock clock);

  void Advance(std::size_t done, std::size_t total) override;

  // Shows text in place of the line, at the same pace and cut to fit the
  // same way: for runs that tell other progress than one directory's reads.
  void Show(std::string_view text);

  // Removes the line when it is shown, leaving the cursor where it began.
  void Clear();

 private:
  // Characters the line may have now.
  std::size_t Room() const;
  // Writes text (which fits room) in place of the line.
  void Draw(std::string_view text, std::size_t room);

  std::ostream& Terminal_;
  const StreamTerminal& Screen_;
  ProgressClock Clock_;
  ProgressPace Pace_;
  std::chrono::steady_clock::time_point FirstRead_;  // when Advance was first called
  std::size_t FirstDone_ = 0;                        // done at that call
  bool Reading_ = false;
  std::size_t ShownLength_ = 0;  // characters of the line on the terminal; 0 when none
};

}  // namespace kaldrex
