#include "browser/browse_screen.h"

#include <algorithm>
#include <string>

#include "browser/print_window.h"
#include "browser/status_bar.h"
#include "browser/version_window.h"
#include "platform/console_backend.h"
#include "screen/popup_colours.h"
#include "text/ascii.h"

namespace kaldrex {

namespace {

struct BrowseKey {
  int Code = 0;
  bool Extended = false;  // code is a scan code
};

// Letters are taken in upper case; an extended key's scan code is left as it
// is, so Down (80) is never read as a P.
BrowseKey ReadBrowseKey(Console& console) {
  const int key = console.WaitKey();
  if (key == 0) return {console.WaitKey(), true};
  return {AsciiUpperCase(key), false};
}

bool IsMovementKey(const BrowseKey& key) {
  return key.Extended &&
         (key.Code == scan::kUp || key.Code == scan::kDown || key.Code == scan::kPageUp || key.Code == scan::kPageDown);
}

// Shows catalogue line number (from 1) in its row, blank-filled to the shown
// width so that a shorter line leaves nothing of the one it replaces.
void ShowCatalogueLine(Screen& screen, const BrowseState& state, int row, int number) {
  std::string shown(state.Line(static_cast<std::size_t>(number - 1)));
  shown.resize(kShownLineLength, ' ');
  screen.Video.PutString(1, row, kCatalogueLineAttr, shown);
}

// Keys both views share. True when the key was one of them.
bool HandleCommonKey(Screen& screen, Printer& printer, const BrowseState& state, const BrowseKey& key,
                     Command& command) {
  if (key.Extended) return false;
  switch (key.Code) {
    case kEscape:
      command = Command::kQuit;
      return true;
    case 'U':
      command = Command::kUpdate;
      return true;
    case 'P':
      PrintCatalogue(screen, state, printer);
      return true;
    case 'V':
      ShowVersion(screen);
      return true;
    default:
      return false;
  }
}

Command RunOnePageView(Screen& screen, Printer& printer, BrowseState& state) {
  Command command = Command::kNone;
  for (int number = 1; number <= state.BrowseCount; ++number) ShowCatalogueLine(screen, state, number, number);
  while (command == Command::kNone) {
    const BrowseKey key = ReadBrowseKey(screen.Console);
    if (HandleCommonKey(screen, printer, state, key, command)) continue;
    if (!key.Extended && key.Code == 'S') {
      screen.Video.Beep(1);
    } else if (IsMovementKey(key)) {
      screen.Video.Beep(2);
    }
  }
  return command;
}

Command RunScrollingView(Screen& screen, Printer& printer, BrowseState& state) {
  Command command = Command::kNone;
  const int last_top = state.BrowseCount - state.PageSize + 1;
  state.TopLine = 1;
  DrawPage(screen, state, state.TopLine);
  while (command == Command::kNone) {
    const BrowseKey key = ReadBrowseKey(screen.Console);
    if (HandleCommonKey(screen, printer, state, key, command) || !key.Extended) continue;
    int top = state.TopLine;
    switch (key.Code) {
      case scan::kDown:
        if (top < last_top) ++top;
        break;
      case scan::kUp:
        if (top > 1) --top;
        break;
      case scan::kPageDown:
        top = std::min(top + state.PageSize, last_top);
        break;
      case scan::kPageUp:
        top = std::max(top - state.PageSize, 1);
        break;
      default:
        continue;
    }
    // Line moves at a limit change nothing; page moves always redraw.
    if (top == state.TopLine && (key.Code == scan::kDown || key.Code == scan::kUp)) continue;
    state.TopLine = top;
    DrawPage(screen, state, state.TopLine);
  }
  return command;
}

}  // namespace

BrowseResult Browse(Screen& screen, FileService& files, Printer& printer, BrowseState& state) {
  Video& video = screen.Video;
  screen.Console.ClearTextWindow();

  const std::string blank_row(kScreenColumns, ' ');
  state.BarAttr = video.IsMonochrome() ? kBarMonochrome : kBarFillColour;
  video.PutString(0, 0, state.BarAttr, blank_row);
  video.PutString(0, kScreenRows - 1, state.BarAttr, blank_row);
  DrawStatusBar(screen, state);

  screen.Windows.OpenWindow(1, 2, kScreenColumns, kScreenRows - 1, kPopupText, kPopupBackground, kNoFrame);
  screen.Console.ClearTextWindow();

  // A file that opens but cannot be read is as good as missing.
  ListingRead read = ReadListing(files);
  const std::uint8_t bar_attr = state.BarAttr;
  state = BrowseState{};
  state.BarAttr = bar_attr;
  if (read.Error) return {Command::kNone, read.Error};
  static_cast<CatalogueListing&>(state) = std::move(read.Listing);

  state.BarAttr = BarTextAttribute(screen);
  video.PutString(6, 0, state.BarAttr, state.ListDirText);
  video.PutString(72, 0, state.BarAttr, state.ListDateText);

  const Command command = state.BrowseCount <= state.PageSize ? RunOnePageView(screen, printer, state)
                                                              : RunScrollingView(screen, printer, state);
  return {command, {}};
}

void DrawPage(Screen& screen, const BrowseState& state, int first) {
  for (int row = 1; row <= state.PageSize; ++row) {
    const int number = first + row - 1;
    if (number >= 1 && number <= state.BrowseCount) ShowCatalogueLine(screen, state, row, number);
  }
}

}  // namespace kaldrex
