#pragma once
// The program's screen: the console with the direct video layer and the
// window stack over it. One object, owned by the run and passed by reference.

#include "platform/console.h"
#include "screen/video.h"
#include "screen/window_stack.h"

namespace kaldrex {

struct Screen {
  explicit Screen(ConsoleBackend& backend, std::size_t saved_area_budget = WindowStack::kDefaultSavedAreaBudget)
      : Console(backend), Video(Console), Windows(Console, Video, saved_area_budget) {}
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  kaldrex::Console Console;
  kaldrex::Video Video;
  WindowStack Windows;
};

}  // namespace kaldrex
