#pragma once
// How far a full-screen update has got, in its updating notice: shown only
// once the update has run for kProgressDelay, so a short update leaves the
// notice as it always was, and redrawn at most every kProgressRedraw.

#include <cstddef>

#include "app/progress_pace.h"
#include "catalogue/description_extraction.h"
#include "screen/screen.h"

namespace kaldrex {

class NoticeProgress : public ReadProgress {
 public:
  // The update counts as started now, by clock; the notice is open.
  NoticeProgress(Screen& screen, ProgressClock clock);

  void Advance(std::size_t done, std::size_t total) override;

 private:
  Screen& Screen_;
  ProgressClock Clock_;
  ProgressPace Pace_;
};

}  // namespace kaldrex
