#pragma once
// The program's screen: the console with the direct video layer and the
// window stack over it. One object, owned by the run and passed by reference.

#include "platform/console.h"
#include "screen/video.h"
#include "screen/window_stack.h"

namespace kaldrex {

struct Screen {
  explicit Screen(ConsoleBackend& backend, std::size_t saved_area_budget = WindowStack::kDefaultSavedAreaBudget)
      : console(backend), video(console), windows(console, video, saved_area_budget) {}
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  Console console;
  Video video;
  WindowStack windows;
};

}  // namespace kaldrex
