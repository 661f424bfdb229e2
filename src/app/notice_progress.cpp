/*
 * Thins out frequent progress calls into occasional redraws of the update notice.
 */
#include "app/notice_progress.h"

#include <utility>

#include "app/prompt_windows.h"

namespace kaldrex {

// Clock_ is declared before Pace_, whose start is read from it.
NoticeProgress::NoticeProgress(Screen& screen, ProgressClock clock)
    : Screen_(screen), Clock_(std::move(clock)), Pace_(Clock_()) {}

void NoticeProgress::Advance(std::size_t done, std::size_t total) {
  if (Pace_.Due(Clock_())) ShowUpdateProgress(Screen_, done, total);
}

}  // namespace kaldrex
