#include "browser/browse_screen.h"

#include <algorithm>
#include <optional>
#include <string>

#include "browser/browse_help.h"
#include "browser/find_bar.h"
#include "browser/find_filter.h"
#include "browser/print_window.h"
#include "browser/status_bar.h"
#include "browser/version_window.h"
#include "catalogue/line_real_names.h"
#include "catalogue/name_map.h"
#include "platform/console_backend.h"
#include "screen/popup_colours.h"
#include "text/ascii.h"
#include "text/utf8_cp437.h"

namespace kaldrex {

namespace {

struct BrowseKey {
  int Code = 0;
  bool Extended = false;  // code is a scan code
};

// Characters as typed (the find field keeps their case); an extended key's
// scan code is left as it is, so Down (80) is never read as a P. A paste
// comes only to the find field.
BrowseKey ReadBrowseKey(Console& console, PasteKeys pastes) {
  const int key = console.WaitKey(pastes, ResizeKeys::kReport);
  if (key == 0) return {console.WaitKey(), true};
  return {key, false};
}

bool IsMovementKey(const BrowseKey& key) {
  return key.Extended && (key.Code == scan::kUp || key.Code == scan::kDown || key.Code == scan::kPageUp ||
                          key.Code == scan::kPageDown || key.Code == scan::kHome || key.Code == scan::kEnd);
}

// Shows catalogue line number (from 1) in its row, blank-filled to the shown
// width so that a shorter line leaves nothing of the one it replaces.
void ShowCatalogueLine(Screen& screen, const BrowseState& state, int row, int number) {
  std::string shown(state.Line(static_cast<std::size_t>(number - 1)));
  shown.resize(kShownLineLength, ' ');
  screen.Video.PutString(1, row, kCatalogueLineAttr, shown);
}

void BlankPageRow(Screen& screen, int row) {
  screen.Video.PutString(1, row, kCatalogueLineAttr, std::string(kShownLineLength, ' '));
}

// The bars and the empty browse window, on a screen of the device's rows
// when no window is open below (else of the rows it has).
void LayOutScreen(Screen& screen, BrowseState& state) {
  // With a window open the screen keeps its rows: its saved cells are of them.
  (void)screen.Windows.ResizeScreen(screen.Console.DeviceRows());
  Video& video = screen.Video;
  screen.Console.ClearTextWindow();
  const std::string blank_row(kScreenColumns, ' ');
  state.BarAttr = video.IsMonochrome() ? kBarMonochrome : kBarFillColour;
  video.PutString(0, 0, state.BarAttr, blank_row);
  video.PutString(0, BottomBarRow(screen), state.BarAttr, blank_row);
  DrawStatusBar(screen, state);
  screen.Windows.OpenWindow(1, 2, kScreenColumns, BottomBarRow(screen), kPopupText, kPopupBackground, kNoFrame);
  screen.Console.ClearTextWindow();
}

void PutBarTexts(Screen& screen, BrowseState& state) {
  state.BarAttr = BarTextAttribute(screen);
  screen.Video.PutString(6, 0, state.BarAttr, state.ListDirText);
  screen.Video.PutString(72, 0, state.BarAttr, state.ListDateText);
}

// The key loop of one Browse, over the catalogue or the lines a find keeps.
// Positions in the shown lines are from 1, as TopLine is.
class BrowseSession {
 public:
  BrowseSession(Screen& screen, FileService& files, Printer& printer, BrowseState& state)
      : Screen_(screen), Files_(files), Printer_(printer), State_(state), BrowseDepth_(screen.Windows.Depth()) {}

  Command Run() {
    State_.TopLine = 1;
    DrawShownPage();
    for (;;) {
      if (LayoutIsStale()) LayOutAgain();
      const BrowseKey key = ReadBrowseKey(Screen_.Console, FieldOpen_ ? PasteKeys::kDeliver : PasteKeys::kDrop);
      if (key.Extended && key.Code == scan::kResize) continue;  // laid out above
      if (FieldOpen_) {
        FieldKey(key);
      } else if (const std::optional<Command> command = BrowseKeyCommand(key)) {
        return *command;
      }
    }
  }

 private:
  bool Filtering() const { return Filter_ && Filter_->Filtering(); }
  int ShownCount() const { return Filtering() ? static_cast<int>(Filter_->Matches().size()) : State_.BrowseCount; }
  // The catalogue line number (from 1) at a position of the shown lines.
  int CatalogueLineAt(int position) const {
    return Filtering() ? static_cast<int>(Filter_->Matches()[static_cast<std::size_t>(position - 1)]) + 1 : position;
  }
  bool OnePage() const { return ShownCount() <= State_.PageSize; }
  int LastTop() const { return std::max(1, ShownCount() - State_.PageSize + 1); }
  int TopWithin(int top) const { return OnePage() ? 1 : std::clamp(top, 1, LastTop()); }

  // Every row of the page: the shown lines from TopLine, blanks below them.
  void DrawShownPage() {
    for (int row = 1; row <= State_.PageSize; ++row) {
      const int position = State_.TopLine + row - 1;
      if (position <= ShownCount()) {
        ShowCatalogueLine(Screen_, State_, row, CatalogueLineAt(position));
      } else {
        BlankPageRow(Screen_, row);
      }
    }
  }

  void DrawBottom() {
    const std::size_t all = static_cast<std::size_t>(State_.BrowseCount);
    if (FieldOpen_) {
      DrawFindField(Screen_, State_, Filter_->Text(), static_cast<std::size_t>(ShownCount()), all);
    } else if (Filtering()) {
      DrawFilterBar(Screen_, State_, Filter_->Text(), static_cast<std::size_t>(ShownCount()), all);
    } else {
      DrawBottomBar(Screen_, State_);
    }
  }

  // The device has other rows than the screen, and the browse window is the
  // only one open, so nothing saved refers to the rows the screen has now.
  bool LayoutIsStale() const {
    return BrowseDepth_ == 1 && Screen_.Windows.Depth() == 1 && Screen_.Console.DeviceRows() != Screen_.Console.Rows();
  }

  void LayOutAgain() {
    Screen_.Windows.CloseWindow();
    LayOutScreen(Screen_, State_);
    PutBarTexts(Screen_, State_);
    State_.PageSize = Screen_.Console.Rows() - 2;
    State_.TopLine = TopWithin(State_.TopLine);
    DrawShownPage();
    DrawBottom();
  }

  // Line and page moves, Home and End; in the one-page view two beeps.
  void Move(const BrowseKey& key) {
    if (!IsMovementKey(key)) return;
    if (OnePage()) return Screen_.Video.Beep(2);
    int top = State_.TopLine;
    switch (key.Code) {
      case scan::kDown:
        if (top == LastTop()) return;  // line moves at a limit change nothing
        ++top;
        break;
      case scan::kUp:
        if (top == 1) return;
        --top;
        break;
      case scan::kPageDown:
        top = std::min(top + State_.PageSize, LastTop());
        break;
      case scan::kPageUp:
        top = std::max(top - State_.PageSize, 1);
        break;
      case scan::kHome:
        top = 1;
        break;
      default:  // End
        top = LastTop();
        break;
    }
    State_.TopLine = top;
    DrawShownPage();
  }

  std::optional<Command> BrowseKeyCommand(const BrowseKey& key) {
    if (key.Extended) {
      if (key.Code == scan::kF1) {
        ShowBrowseHelp(Screen_);
      } else {
        Move(key);
      }
      return std::nullopt;
    }
    switch (AsciiUpperCase(key.Code)) {
      case kEscape:
        if (!Filtering()) return Command::kQuit;
        DropFilter();
        return std::nullopt;
      case 'Q':
        return Command::kQuit;
      case 'U':
        return Command::kUpdate;
      case 'P':
        Print();
        return std::nullopt;
      case 'V':
        ShowVersion(Screen_);
        return std::nullopt;
      case 'S':
        if (OnePage()) Screen_.Video.Beep(1);
        return std::nullopt;
      case '/':
        OpenField();
        return std::nullopt;
      case '?':
        ShowBrowseHelp(Screen_);
        return std::nullopt;
      default:
        return std::nullopt;
    }
  }

  void Print() {
    if (Filtering()) {
      PrintCatalogue(Screen_, State_, Printer_, &Filter_->Matches());
    } else {
      PrintCatalogue(Screen_, State_, Printer_);
    }
  }

  void OpenField() {
    if (!Filter_) {
      // Read once a Browse: the real names are wanted only for a find. A
      // names file that cannot be read leaves the names and descriptions.
      const NameMapRead names = ReadNameMap(Files_);
      Index_.emplace(State_, RealNamesOfLines(names.Bytes, State_));
      Filter_.emplace(*Index_);
    }
    if (!Filtering()) TopBeforeFind_ = State_.TopLine;
    FieldOpen_ = true;
    DrawBottom();
  }

  void FieldKey(const BrowseKey& key) {
    if (key.Extended) {
      if (key.Code == scan::kF1) {
        ShowBrowseHelp(Screen_);
      } else if (key.Code == scan::kPaste) {
        Type(Utf8ToCp437(Screen_.Console.TakePastedText()));
      } else {
        Move(key);
      }
      return;
    }
    switch (key.Code) {
      case kEscape:
        FieldOpen_ = false;
        DropFilter();
        return;
      case kEnter:
        FieldOpen_ = false;
        DrawBottom();
        return;
      case kBackspace:
        if (Filtering()) {
          std::string shorter = Filter_->Text();
          shorter.pop_back();
          SetText(shorter);
        }
        return;
      default:
        if (key.Code >= kFirstPrintable) Type(std::string(1, static_cast<char>(key.Code)));
        return;
    }
  }

  // Adds the printable characters of text to the find text, as far as it takes them.
  void Type(std::string_view text) {
    std::string typed = Filter_->Text();
    for (const char c : text)
      if (static_cast<unsigned char>(c) >= kFirstPrintable && typed.size() < kFindTextLength) typed += c;
    if (typed != Filter_->Text()) SetText(typed);
  }

  void SetText(std::string_view text) {
    const bool matched_before = !Filtering() || !Filter_->Matches().empty();
    Filter_->SetText(text);
    State_.TopLine = TopWithin(Filtering() ? 1 : TopBeforeFind_);
    DrawShownPage();
    DrawBottom();
    if (Filtering() && Filter_->Matches().empty() && matched_before) Screen_.Video.Beep(1);
  }

  // Back to the whole catalogue from the line at the top of the filtered page.
  void DropFilter() {
    int top = TopBeforeFind_;
    if (Filtering() && !Filter_->Matches().empty()) top = CatalogueLineAt(State_.TopLine);
    if (Filter_) Filter_->SetText({});
    State_.TopLine = TopWithin(top);
    DrawShownPage();
    DrawBottom();
  }

  Screen& Screen_;
  FileService& Files_;
  Printer& Printer_;
  BrowseState& State_;
  const int BrowseDepth_;  // the browse window's place on the window stack
  std::optional<FindIndex> Index_;
  std::optional<FindFilter> Filter_;  // made with the index, at the first find
  bool FieldOpen_ = false;
  int TopBeforeFind_ = 1;
};

}  // namespace

BrowseResult Browse(Screen& screen, FileService& files, Printer& printer, BrowseState& state) {
  LayOutScreen(screen, state);

  // A file that opens but cannot be read is as good as missing.
  ListingRead read = ReadListing(files);
  const std::uint8_t bar_attr = state.BarAttr;
  state = BrowseState{};
  state.BarAttr = bar_attr;
  if (read.Error) return {Command::kNone, read.Error};
  static_cast<CatalogueListing&>(state) = std::move(read.Listing);
  state.PageSize = screen.Console.Rows() - 2;
  PutBarTexts(screen, state);

  BrowseSession session(screen, files, printer, state);
  return {session.Run(), {}};
}

void DrawPage(Screen& screen, const BrowseState& state, int first) {
  for (int row = 1; row <= state.PageSize; ++row) {
    const int number = first + row - 1;
    if (number >= 1 && number <= state.BrowseCount) ShowCatalogueLine(screen, state, row, number);
  }
}

}  // namespace kaldrex
