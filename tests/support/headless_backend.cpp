/*
 * Keys, pasted texts and row counts sit in separate queues matched only by order, and ReadKey
 * moves the payload of a paste or resize key into place before it returns the key.
 */
#include "support/headless_backend.h"

#include <algorithm>
#include <utility>

namespace kaldrex {

int HeadlessBackend::BeepCount() const {
  return static_cast<int>(
      std::count_if(Tones_.begin(), Tones_.end(), [](const ToneEvent& e) { return e.FrequencyHz == 880; }));
}

void HeadlessBackend::Present(const CellGrid& cells, int, int, CursorShape) { LastPresented_ = cells; }

KeyPress HeadlessBackend::ReadKey() {
  if (Keys_.empty()) throw KeyScriptExhausted{};
  ++KeyReads_;
  const KeyPress key = Keys_.front();
  Keys_.pop_front();
  if (key.Character == 0 && key.Scan == scan::kPaste) {
    PastedText_ = Pastes_.empty() ? std::string() : std::move(Pastes_.front());
    if (!Pastes_.empty()) Pastes_.pop_front();
  } else if (key.Character == 0 && key.Scan == scan::kResize) {
    // front() needs an entry, so a resize key must be queued through PushResize.
    Rows_ = Resizes_.front();
    Resizes_.pop_front();
  }
  return key;
}

}  // namespace kaldrex
