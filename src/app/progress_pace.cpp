/*
 * Limits how often progress is drawn; Due records the draw itself, so ask only when ready to draw.
 */
#include "app/progress_pace.h"

namespace kaldrex {

ProgressClock SteadyClock() {
  return [] { return std::chrono::steady_clock::now(); };
}

bool ProgressPace::Due(TimePoint now) {
  if (now - Started_ < kProgressDelay) return false;
  if (LastDrawn_ && now - *LastDrawn_ < kProgressRedraw) return false;
  LastDrawn_ = now;
  return true;
}

}  // namespace kaldrex
