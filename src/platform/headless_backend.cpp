/*
 * Counts beeps out of the tone log, keeps the latest grid presented and takes keys off the front
 * of the script.
 */
#include "platform/headless_backend.h"

#include <algorithm>

namespace kaldrex {

int HeadlessBackend::BeepCount() const {
  return static_cast<int>(std::count_if(tones_.begin(), tones_.end(), [](const ToneEvent& e) { return e.frequency_hz == 880; }));
}

void HeadlessBackend::Present(const CellGrid& cells, int, int, CursorShape cursor) {
  ++presents_;
  cursor_ = cursor;
  last_presented_ = cells;
}

KeyPress HeadlessBackend::ReadKey() {
  // Thrown before the count goes up, so KeyReads counts only keys handed out.
  if (keys_.empty()) throw KeyScriptExhausted{};
  ++key_reads_;
  const KeyPress key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace kaldrex
