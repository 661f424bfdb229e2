#pragma once
// A headless backend that keeps the screen as it was shown at every key read
// and every pause, to check what the user saw between keys and during waits.

#include <cstdint>
#include <vector>

#include "support/headless_backend.h"

namespace kaldrex::testing {

struct ShownPause {
  std::int64_t AtMs = 0;
  int LengthMs = 0;
  CellGrid Cells;
};

class ScreenTraceBackend : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;

  KeyPress ReadKey() override {
    KeyScreens.push_back(LastPresented());
    return HeadlessBackend::ReadKey();
  }
  void Pause(int milliseconds) override {
    pauses.push_back({NowMs(), milliseconds, LastPresented()});
    HeadlessBackend::Pause(milliseconds);
  }

  std::vector<CellGrid> KeyScreens;  // the screen as shown when each key was asked for
  std::vector<ShownPause> pauses;
};

}  // namespace kaldrex::testing
