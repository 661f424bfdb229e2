/*
 * Keeps pop-up windows as a stack of records and saved cells, both indexed by depth, with entry 0
 * standing for the bare screen. InitWindows has to run first, since it fills that entry, which the
 * last close reads back. Opening checks its limits before changing anything, then saves cells,
 * draws and sets the text window; closing undoes this for the top entry. Records hold 0-based
 * corners, while the console's text window takes 1-based ones.
 */
#include "screen/window_stack.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "platform/runtime_error.h"

namespace kaldrex {

namespace {
constexpr std::size_t kHeapUnit = 16;
}

void WindowStack::InitWindows(int text_colour, int background) {
  // Entries 4 and 5 are frame styles 5 and 6, because DrawWindow subtracts 1 from the style
  // number.
  FrameStyles_[4].fill(0x08);
  FrameStyles_[5].fill(0x0A);
  Console_.SetForeground(text_colour);
  Console_.SetBackground(background);
  WindowRecord& base = Records_[0];
  base = WindowRecord{0,
                      0,
                      kScreenColumns - 1,
                      static_cast<std::uint8_t>(Console_.Rows() - 1),
                      static_cast<std::uint8_t>(text_colour + 16 * background),
                      0,
                      static_cast<std::uint8_t>(Console_.CursorColumn()),
                      static_cast<std::uint8_t>(Console_.CursorRow())};
  Depth_ = 0;
}

bool WindowStack::ResizeScreen(int rows) {
  if (Depth_ != 0) return false;
  Console_.ResizeCells(rows);
  Records_[0].Bottom = static_cast<std::uint8_t>(Console_.Rows() - 1);
  return true;
}

// OpenWindow and CloseWindow return through this before any record, depth or byte count changes,
// so a refusal leaves the stack as it was.
void WindowStack::Refuse(std::string_view message) {
  Console_.WriteLine(message);
  Video_.Beep(4);
}

void WindowStack::OpenWindow(int x1, int y1, int x2, int y2, int text_colour, int background, int frame_style) {
  --x1, --y1, --x2, --y2;
  if (y1 > y2) std::swap(y1, y2);
  if (x1 > x2) std::swap(x1, x2);
  const int width = x2 - x1 + 1, height = y2 - y1 + 1;
  const std::size_t size = static_cast<std::size_t>(width * height * 2);

  if (Depth_ == kMaxWindows) return Refuse("Too many Windows!");
  // Always adds a unit to the whole ones: a 10 by 5 window takes 100 bytes, so 100 / 16 + 1 = 7
  // units, and 160 bytes take 11.
  const std::size_t units_needed = size / kHeapUnit + 1;
  // The min keeps the unsigned subtraction from wrapping round if the bytes in use exceed the
  // budget.
  const std::size_t units_free = (Budget_ - std::min(Budget_, BytesInUse_)) / kHeapUnit;
  if (units_needed > units_free) return Refuse("Not enough Heap space!");

  WindowRecord& below = Records_[static_cast<std::size_t>(Depth_)];
  // This cursor belongs to the window being covered, so it is read before the text window and
  // cursor change below.
  below.CursorX = static_cast<std::uint8_t>(Console_.CursorColumn());
  below.CursorY = static_cast<std::uint8_t>(Console_.CursorRow());
  ++Depth_;
  Console_.SetForeground(text_colour);
  Console_.SetBackground(background);
  WindowRecord& record = Records_[static_cast<std::size_t>(Depth_)];
  record = WindowRecord{static_cast<std::uint8_t>(x1),
                        static_cast<std::uint8_t>(y1),
                        static_cast<std::uint8_t>(x2),
                        static_cast<std::uint8_t>(y2),
                        static_cast<std::uint8_t>((text_colour + 16 * background) % 256),
                        static_cast<std::uint8_t>(frame_style),
                        1,
                        1};

  std::vector<std::uint8_t>& area = SavedAreas_[static_cast<std::size_t>(Depth_)];
  try {
    area.assign(size, 0);
  } catch (const std::bad_alloc&) {
    RaiseRuntimeError(kErrorHeapOverflow, kSiteSavedAreaAllocation);
  }
  BytesInUse_ += size;
  // The cells have to be copied before DrawWindow overwrites them.
  for (int row = 0; row < height; ++row)
    Video_.SaveCells(x1, y1 + row, width, std::span(area).subspan(static_cast<std::size_t>(row * width * 2)));

  DrawWindow(record);
  if (frame_style == 0) {
    Console_.SetTextWindow(x1 + 1, y1 + 1, x2 + 1, y2 + 1);
  } else {
    // A frame takes one cell on each side: columns 1 to 80 are stored as 0 to 79, giving a text
    // window of 2 to 79.
    Console_.SetTextWindow(x1 + 2, y1 + 2, x2, y2);
  }
  Console_.MoveCursor(1, 1);
}

void WindowStack::DrawWindow(const WindowRecord& record) {
  const int width = record.Right - record.Left + 1;
  std::string line_buffer(static_cast<std::size_t>(width), ' ');
  if (record.FrameStyle == 0) {
    for (int row = record.Top; row <= record.Bottom; ++row)
      Video_.PutString(record.Left, row, record.Attribute, line_buffer);
    return;
  }
  const FrameStyle& c = FrameStyles_[static_cast<std::size_t>(record.FrameStyle - 1)];
  const auto edge_row = [&](std::uint8_t first, std::uint8_t last) {
    line_buffer.assign(static_cast<std::size_t>(width), static_cast<char>(c[4]));
    line_buffer.front() = static_cast<char>(first);
    // In a window one column wide this is the same cell as the front, so the right-hand character
    // wins.
    line_buffer.back() = static_cast<char>(last);
  };
  edge_row(c[0], c[1]);
  Video_.PutString(record.Left, record.Top, record.Attribute, line_buffer);
  line_buffer.assign(static_cast<std::size_t>(width), ' ');
  line_buffer.front() = static_cast<char>(c[5]);
  line_buffer.back() = static_cast<char>(c[6]);
  for (int row = record.Top + 1; row < record.Bottom; ++row)
    Video_.PutString(record.Left, row, record.Attribute, line_buffer);
  edge_row(c[2], c[3]);
  Video_.PutString(record.Left, record.Bottom, record.Attribute, line_buffer);
}

void WindowStack::CloseWindow() {
  if (Depth_ == 0) return Refuse("No Window To Remove!");
  const WindowRecord& record = Records_[static_cast<std::size_t>(Depth_)];
  const int width = record.Right - record.Left + 1;
  std::vector<std::uint8_t>& area = SavedAreas_[static_cast<std::size_t>(Depth_)];
  for (int row = record.Top; row <= record.Bottom; ++row)
    Video_.RestoreCells(
        record.Left, row, width,
        std::span<const std::uint8_t>(area).subspan(static_cast<std::size_t>((row - record.Top) * width * 2)));
  // The size has to be read before the swap, which empties the area and frees its memory; clear()
  // would keep the capacity.
  BytesInUse_ -= area.size();
  std::vector<std::uint8_t>().swap(area);

  --Depth_;
  const WindowRecord& below = Records_[static_cast<std::size_t>(Depth_)];
  // Splits the attribute back into its colours: 30 gives text 14 on background 1.
  Console_.SetForeground(below.Attribute % 16);
  Console_.SetBackground(below.Attribute / 16);
  if (below.FrameStyle == 0) {
    Console_.SetTextWindow(below.Left + 1, below.Top + 1, below.Right + 1, below.Bottom + 1);
  } else {
    Console_.SetTextWindow(below.Left + 2, below.Top + 2, below.Right, below.Bottom);
  }
  Console_.MoveCursor(below.CursorX, below.CursorY);
}

void WindowStack::WindowTitle(std::string_view title) {
  title = title.substr(0, std::min<std::size_t>(title.size(), 80));
  const WindowRecord& record = Records_[static_cast<std::size_t>(Depth_)];
  const int length = static_cast<int>(title.size());
  // Centres the title: with Left 10, Right 50 and 11 characters, (40 - 11) / 2 = 14, so it starts
  // at column 25 with 15 cells on either side.
  const int column = record.Left + static_cast<std::int16_t>(record.Right - record.Left - length) / 2 + 1;
  Video_.PutString(column, record.Top, record.Attribute, title);
}

}  // namespace kaldrex
