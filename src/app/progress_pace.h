#pragma once
// When a long update shows how far it has got, on the batch progress line and
// in the full-screen updating notice alike: not before kProgressDelay from the
// start, so a short update shows nothing, and then at most once every
// kProgressRedraw. Time comes from a clock given, so tests need not wait.

#include <chrono>
#include <functional>
#include <optional>

namespace kaldrex {

inline constexpr std::chrono::milliseconds kProgressDelay{500};
inline constexpr std::chrono::milliseconds kProgressRedraw{100};

using ProgressClock = std::function<std::chrono::steady_clock::time_point()>;

// The steady clock itself.
ProgressClock SteadyClock();

class ProgressPace {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  explicit ProgressPace(TimePoint started) : Started_(started) {}

  // Whether to draw at now; a true answer counts as a draw.
  bool Due(TimePoint now);

 private:
  TimePoint Started_;
  std::optional<TimePoint> LastDrawn_;
};

}  // namespace kaldrex
