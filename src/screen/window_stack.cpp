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
  frame_styles_[4].fill(0x08);
  frame_styles_[5].fill(0x0A);
  console_.SetForeground(text_colour);
  console_.SetBackground(background);
  WindowRecord& base = records_[0];
  base = WindowRecord{0, 0, kScreenColumns - 1, kScreenRows - 1,
                      static_cast<std::uint8_t>(text_colour + 16 * background), 0,
                      static_cast<std::uint8_t>(console_.CursorColumn()), static_cast<std::uint8_t>(console_.CursorRow())};
  depth_ = 0;
}

void WindowStack::Refuse(std::string_view message) {
  console_.WriteLine(message);
  video_.Beep(4);
}

void WindowStack::OpenWindow(int x1, int y1, int x2, int y2, int text_colour, int background, int frame_style) {
  --x1, --y1, --x2, --y2;
  if (y1 > y2) std::swap(y1, y2);
  if (x1 > x2) std::swap(x1, x2);
  const int width = x2 - x1 + 1, height = y2 - y1 + 1;
  const std::size_t size = static_cast<std::size_t>(width * height * 2);

  if (depth_ == kMaxWindows) return Refuse("Too many Windows!");
  const std::size_t units_needed = size / kHeapUnit + 1;
  const std::size_t units_free = (budget_ - std::min(budget_, bytes_in_use_)) / kHeapUnit;
  if (units_needed > units_free) return Refuse("Not enough Heap space!");

  WindowRecord& below = records_[static_cast<std::size_t>(depth_)];
  below.CursorX = static_cast<std::uint8_t>(console_.CursorColumn());
  below.CursorY = static_cast<std::uint8_t>(console_.CursorRow());
  ++depth_;
  console_.SetForeground(text_colour);
  console_.SetBackground(background);
  WindowRecord& record = records_[static_cast<std::size_t>(depth_)];
  record = WindowRecord{static_cast<std::uint8_t>(x1), static_cast<std::uint8_t>(y1),
                        static_cast<std::uint8_t>(x2), static_cast<std::uint8_t>(y2),
                        static_cast<std::uint8_t>((text_colour + 16 * background) % 256),
                        static_cast<std::uint8_t>(frame_style), 1, 1};

  std::vector<std::uint8_t>& area = saved_areas_[static_cast<std::size_t>(depth_)];
  try {
    area.assign(size, 0);
  } catch (const std::bad_alloc&) {
    RaiseRuntimeError(kErrorHeapOverflow, kSiteSavedAreaAllocation);
  }
  bytes_in_use_ += size;
  for (int row = 0; row < height; ++row)
    video_.SaveCells(x1, y1 + row, width, std::span(area).subspan(static_cast<std::size_t>(row * width * 2)));

  DrawWindow(record);
  if (frame_style == 0) {
    console_.SetTextWindow(x1 + 1, y1 + 1, x2 + 1, y2 + 1);
  } else {
    console_.SetTextWindow(x1 + 2, y1 + 2, x2, y2);
  }
  console_.MoveCursor(1, 1);
}

void WindowStack::DrawWindow(const WindowRecord& record) {
  const int width = record.Right - record.Left + 1;
  std::string line_buffer(static_cast<std::size_t>(width), ' ');
  if (record.FrameStyle == 0) {
    for (int row = record.Top; row <= record.Bottom; ++row) video_.PutString(record.Left, row, record.Attribute, line_buffer);
    return;
  }
  const FrameStyle& c = frame_styles_[static_cast<std::size_t>(record.FrameStyle - 1)];
  const auto edge_row = [&](std::uint8_t first, std::uint8_t last) {
    line_buffer.assign(static_cast<std::size_t>(width), static_cast<char>(c[4]));
    line_buffer.front() = static_cast<char>(first);
    line_buffer.back() = static_cast<char>(last);
  };
  edge_row(c[0], c[1]);
  video_.PutString(record.Left, record.Top, record.Attribute, line_buffer);
  line_buffer.assign(static_cast<std::size_t>(width), ' ');
  line_buffer.front() = static_cast<char>(c[5]);
  line_buffer.back() = static_cast<char>(c[6]);
  for (int row = record.Top + 1; row < record.Bottom; ++row) video_.PutString(record.Left, row, record.Attribute, line_buffer);
  edge_row(c[2], c[3]);
  video_.PutString(record.Left, record.Bottom, record.Attribute, line_buffer);
}

void WindowStack::CloseWindow() {
  if (depth_ == 0) return Refuse("No Window To Remove!");
  const WindowRecord& record = records_[static_cast<std::size_t>(depth_)];
  const int width = record.Right - record.Left + 1;
  std::vector<std::uint8_t>& area = saved_areas_[static_cast<std::size_t>(depth_)];
  for (int row = record.Top; row <= record.Bottom; ++row)
    video_.RestoreCells(record.Left, row, width,
                        std::span<const std::uint8_t>(area).subspan(static_cast<std::size_t>((row - record.Top) * width * 2)));
  bytes_in_use_ -= area.size();
  std::vector<std::uint8_t>().swap(area);

  --depth_;
  const WindowRecord& below = records_[static_cast<std::size_t>(depth_)];
  console_.SetForeground(below.Attribute % 16);
  console_.SetBackground(below.Attribute / 16);
  if (below.FrameStyle == 0) {
    console_.SetTextWindow(below.Left + 1, below.Top + 1, below.Right + 1, below.Bottom + 1);
  } else {
    console_.SetTextWindow(below.Left + 2, below.Top + 2, below.Right, below.Bottom);
  }
  console_.MoveCursor(below.CursorX, below.CursorY);
}

void WindowStack::WindowTitle(std::string_view title) {
  title = title.substr(0, std::min<std::size_t>(title.size(), 80));
  const WindowRecord& record = records_[static_cast<std::size_t>(depth_)];
  const int length = static_cast<int>(title.size());
  const int column = record.Left + static_cast<std::int16_t>(record.Right - record.Left - length) / 2 + 1;
  video_.PutString(column, record.Top, record.Attribute, title);
}

}  // namespace kaldrex
