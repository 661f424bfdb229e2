#pragma once
// A stack of up to 30 pop-up windows over the screen. Opening a window saves
// the cells it covers, draws it (framed or blank) and makes its inside the
// console's text window in its colours; closing gives back the cells, the
// window below's text window and colours, and the cursor.
//
// Saved areas come from a store of a fixed size (kDefaultSavedAreaBudget
// bytes unless given): an open that would not fit is refused with
// "Not enough Heap space!". The default holds 30 full-screen windows of the
// tallest screen, so in the program only the 30-window limit is ever met.
//
// The screen changes its rows only while no window is open (ResizeScreen):
// a saved area always goes back to the screen it was taken from.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/runtime_error.h"
#include "screen/frame_styles.h"
#include "screen/video.h"

namespace kaldrex {

// Subsystem 4, the window stack: a saved screen area could not be allocated.
inline constexpr FailureSite kSiteSavedAreaAllocation{0x0004, 0x0001};

struct WindowRecord {
  std::uint8_t Left = 0, Top = 0, Right = 0, Bottom = 0;  // 0-based, inclusive
  std::uint8_t Attribute = 0;
  std::uint8_t FrameStyle = 0;            // 0 none, else 1-9
  std::uint8_t CursorX = 1, CursorY = 1;  // the cursor when a window was opened above this one
};

class WindowStack {
 public:
  static constexpr int kMaxWindows = 30;
  static constexpr std::size_t kDefaultSavedAreaBudget =
      std::size_t{kMaxWindows} * kScreenColumns * kMostScreenRows * 2;

  WindowStack(Console& console, Video& video, std::size_t saved_area_budget = kDefaultSavedAreaBudget)
      : Console_(console), Video_(video), Budget_(saved_area_budget) {}
  WindowStack(const WindowStack&) = delete;
  WindowStack& operator=(const WindowStack&) = delete;

  void InitWindows(int text_colour, int background);
  // Corners are 1-based absolute, in either order.
  void OpenWindow(int x1, int y1, int x2, int y2, int text_colour, int background, int frame_style);
  void CloseWindow();
  void WindowTitle(std::string_view title);
  // Gives the screen rows (see CellGrid) and makes the base record the whole
  // of it, when no window is open; false, and nothing changed, otherwise.
  bool ResizeScreen(int rows);

  int Depth() const { return Depth_; }
  FrameStyleTable& FrameStyles() { return FrameStyles_; }
  std::size_t SavedAreaBytesInUse() const { return BytesInUse_; }

 private:
  void Refuse(std::string_view message);
  void DrawWindow(const WindowRecord& record);

  Console& Console_;
  Video& Video_;
  std::size_t Budget_;
  std::size_t BytesInUse_ = 0;
  FrameStyleTable FrameStyles_ = kInitialFrameStyles;
  std::array<WindowRecord, kMaxWindows + 1> Records_{};
  std::array<std::vector<std::uint8_t>, kMaxWindows + 1> SavedAreas_{};
  int Depth_ = 0;
};

}  // namespace kaldrex
