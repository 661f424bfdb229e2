#include "terminal/terminal_backend.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/exit_status.h"
#include "platform/interrupt_watch.h"
#include "platform/locale_utf8.h"
#include "platform/runtime_error.h"
#include "terminal/cell_look.h"
#include "terminal/curses_keys.h"
#include "terminal/size_notice.h"
#include "terminal/terminal_signals.h"
#include "terminal/terminfo_strings.h"
#include "text/cp437.h"
#include "text/printable_name.h"

namespace kaldrex {

namespace {

// Long enough for the bytes of one key's sequence to arrive, short enough
// that ESC does not feel slow on a local terminal. ESCDELAY overrides it.
constexpr int kEscapeDelayMs = 25;

bool NoColorRequested() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

// Ctrl-L: the whole screen drawn afresh, in every screen; no key for the program.
constexpr std::uint8_t kRepaintKey = 12;

// How often a run continued in the background looks whether it has been
// brought to the foreground, which a shell may do without a signal.
constexpr std::chrono::milliseconds kForegroundCheck{200};

constexpr std::string_view kTerminalAdvice = "; try TERM=xterm-256color, or the batch modes --update and --report.";

// TERM is the user's to set to anything, escape sequences included, and the
// message goes to the very terminal it could not use.
std::string TermValue() {
  const char* type = std::getenv("TERM");
  return PrintableName(type != nullptr ? type : "");
}

std::string CannotUseThisTerminal(TerminalType type) {
  switch (type) {
    case TerminalType::kNotSet:
      return "KALDREX needs the terminal's type, but TERM is not set" + std::string(kTerminalAdvice);
    case TerminalType::kNotDescribed:
      return "KALDREX finds no terminfo entry for TERM=" + TermValue() + std::string(kTerminalAdvice);
    case TerminalType::kCannotMoveTheCursor:
      return "KALDREX cannot use this terminal (TERM=" + TermValue() + "): it cannot move the cursor" +
             std::string(kTerminalAdvice);
    case TerminalType::kUsable:
      break;  // described and able, yet curses could not take it over
  }
  return "KALDREX cannot use this terminal (TERM=" + TermValue() + ")" + std::string(kTerminalAdvice);
}

// A pipe the SIGCONT handler writes a byte to, which every wait of the
// backend watches: a resume wakes it at once. Without one (no descriptors
// left) the signal still interrupts a wait, only one that begins just as the
// signal comes waits on.
class WakePipe {
 public:
  WakePipe() {
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return;
    Read_ = ends[0];
    Write_ = ends[1];
  }
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;
  ~WakePipe() {
    // Closing a pipe nobody else holds cannot lose anything.
    if (Read_ >= 0) (void)::close(Read_);
    if (Write_ >= 0) (void)::close(Write_);
  }

  int ReadEnd() const { return Read_; }
  int WriteEnd() const { return Write_; }

  // Empties the pipe; what it held has done its work by waking the wait.
  void Drain() const {
    char bytes[64];
    while (Read_ >= 0 && ::read(Read_, bytes, sizeof bytes) > 0) {
    }
  }

 private:
  int Read_ = -1;
  int Write_ = -1;
};

// The curses attributes and colour pair of one PC attribute byte.
struct CellStyle {
  attr_t Attributes = A_NORMAL;
  short Pair = 0;
};

}  // namespace

struct TerminalBackend::State {
  WakePipe Wake;  // outlives the handlers, which write to it
  TerminalHandover Handover;
  // Made before curses installs handlers of its own, and gone (handlers
  // given back) before the handover they point at.
  TerminalSignals Signals;

  SCREEN* Screen = nullptr;
  bool Active = false;  // curses holds the terminal
  int LeaveRows = 0;    // the screen height the handover's leave bytes are for
  bool Utf8 = false;
  bool Monochrome = false;
  bool SixteenColours = false;

  std::array<CellStyle, 256> Styles{};
  std::array<bool, 256> StyleKnown{};
  std::array<short, 16 * 8> PairOfColours{};  // 0: not allocated yet
  short NextPair = 1;

  KeySequences Sequences;
  std::map<std::uint32_t, CursesInput> KeypadCodes;
  std::chrono::milliseconds EscapeDelay{kEscapeDelayMs};
  std::optional<std::uint8_t> SuspendKey;
  PasteSwitches Paste;
  std::string PastedText;  // of the last paste key read

  bool TooSmall = false;
  int CursorVisibility = -1;
  bool HasScreen = false;
  CellGrid Cells;
  int CursorColumn = 0;
  int CursorRow = 0;
  CursorShape Cursor;

  bool Sounding = false;  // between a tone and the silence after it
  bool WroteAfterScreen = false;
  std::optional<InterruptWatch> BreakWatch;  // while Ctrl-C is to stop the work under way

  const CellStyle& StyleOf(std::uint8_t attribute);
  short PairFor(int foreground, int background);
};

short TerminalBackend::State::PairFor(int foreground, int background) {
  short& pair = PairOfColours[static_cast<std::size_t>(foreground * 8 + background)];
  if (pair == 0 && NextPair < COLOR_PAIRS) {
    if (init_pair(NextPair, static_cast<short>(foreground), static_cast<short>(background)) == OK) pair = NextPair++;
  }
  return pair;  // the terminal's default colours when the pairs have run out
}

const CellStyle& TerminalBackend::State::StyleOf(std::uint8_t attribute) {
  CellStyle& style = Styles[attribute];
  if (StyleKnown[attribute]) return style;
  const CellLook look = Monochrome ? MonochromeCellLook(attribute) : ColourCellLook(attribute, SixteenColours);
  style.Attributes = A_NORMAL;
  if (look.Bold) style.Attributes |= A_BOLD;
  if (look.Reverse) style.Attributes |= A_REVERSE;
  style.Pair = look.Foreground < 0 ? 0 : PairFor(look.Foreground, look.Background);
  StyleKnown[attribute] = true;
  return style;
}

TerminalBackend::TerminalBackend() : State_(std::make_unique<State>()) {}

TerminalOpening TerminalBackend::Open() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
    return {nullptr, "KALDREX needs a terminal: its standard input and output must be one."};
  if (TerminalSignals::TerminalHeld()) return {nullptr, "KALDREX already holds the terminal."};
  std::setlocale(LC_ALL, "");
  std::unique_ptr<TerminalBackend> backend(new TerminalBackend());
  if (std::optional<std::string> error = backend->Start()) return {nullptr, std::move(*error)};
  return {std::move(backend), {}};
}

std::optional<std::string> TerminalBackend::Start() {
  State& s = *State_;
  TerminalHandover& handover = s.Handover;
  handover.Fd = STDOUT_FILENO;
  if (::tcgetattr(handover.Fd, &handover.ShellModes) != 0) return "KALDREX cannot read the terminal's modes.";
  if (const TerminalType type = CheckTerminalType(handover.Fd); type != TerminalType::kUsable)
    return CannotUseThisTerminal(type);
  s.Screen = newterm(nullptr, stdout, stdin);
  if (s.Screen == nullptr) return CannotUseThisTerminal(TerminalType::kUsable);
  s.Active = true;
  raw();  // Ctrl-C and Ctrl-Z arrive as keys; the console ends the run for Ctrl-C
  noecho();
  nonl();  // Enter arrives as CR
  keypad(stdscr, TRUE);
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(kEscapeDelayMs);
  s.EscapeDelay = std::chrono::milliseconds(get_escdelay());
  s.Sequences = CommonKeySequences();
  for (auto& [sequence, key] : DescribedKeySequences()) s.Sequences[sequence] = key;
  s.KeypadCodes = DescribedKeypadCodes();
  const cc_t suspend_key = handover.ShellModes.c_cc[VSUSP];
  if (s.Signals.SuspendAllowed() && suspend_key != _POSIX_VDISABLE) s.SuspendKey = suspend_key;

  s.Utf8 = LocaleIsUtf8();
  s.Monochrome = true;
  if (!NoColorRequested() && has_colors() && start_color() == OK && COLORS >= 8) {
    // With the terminal's default colours in use, curses does not blank the
    // bottom line when it gives the terminal back.
    use_default_colors();
    s.Monochrome = false;
    s.SixteenColours = COLORS >= 16;
  }

  refresh();
  StayOnTheOwnScreen();
  clearok(curscr, TRUE);
  const char* type = std::getenv("TERM");
  s.Paste = BracketedPasteSwitches(type != nullptr ? type : "");
  PutTerminalString(s.Paste.On);
  (void)std::fflush(stdout);  // as in Restore: a failure means the terminal has gone

  // The modes a resumed run takes back; on a terminal whose modes were just
  // read this cannot fail, and if it did the shell's modes are the safe choice.
  if (::tcgetattr(handover.Fd, &handover.ProgramModes) != 0) handover.ProgramModes = handover.ShellModes;
  PrepareLeaveBytes(Rows());
  handover.WakeFd = s.Wake.WriteEnd();
  s.Signals.Install(handover);
  return std::nullopt;
}

TerminalBackend::~TerminalBackend() {
  State& s = *State_;
  Restore();
  if (s.Screen != nullptr) delscreen(s.Screen);
}

void TerminalBackend::PrepareLeaveBytes(int screen_rows) {
  State& s = *State_;
  TerminalHandover& handover = s.Handover;
  const std::string leave = InterruptedRunSequence(s.Paste.Off, screen_rows);
  // Written into the copy no handler reads, then handed over whole.
  TerminalHandover::LeaveSequence& spare =
      handover.Leave.load() == &handover.LeaveCopies[0] ? handover.LeaveCopies[1] : handover.LeaveCopies[0];
  spare.Length = std::min(leave.size(), spare.Bytes.size());
  std::memcpy(spare.Bytes.data(), leave.data(), spare.Length);
  handover.Leave.store(&spare);
  s.LeaveRows = screen_rows;
}

void TerminalBackend::Present(const CellGrid& cells, int cursor_column, int cursor_row, CursorShape cursor) {
  State& s = *State_;
  if (!s.Active) return;
  // A signal leaves the shell's cursor below the screen as it is laid out now.
  if (cells.Rows() != s.LeaveRows) PrepareLeaveBytes(cells.Rows());
  s.Cells = cells;
  s.CursorColumn = std::clamp(cursor_column, 0, kScreenColumns - 1);
  s.CursorRow = std::clamp(cursor_row, 0, cells.Rows() - 1);
  s.Cursor = cursor;
  s.HasScreen = true;
  Draw();
}

void TerminalBackend::TakeTerminalAgain() {
  // Curses gives the terminal up its own way, so that its next refresh takes
  // all of it again: modes, keypad, cursor, attributes, and every cell.
  endwin();
  PutTerminalString(State_->Paste.On);
  (void)std::fflush(stdout);  // as in Restore: a failure means the terminal has gone
  clearok(curscr, TRUE);
}

void TerminalBackend::TakeBackIfResumed() {
  if (State_->Handover.Resumed.exchange(false)) TakeTerminalAgain();
}

void TerminalBackend::Repaint() {
  TakeBackIfResumed();
  clearok(curscr, TRUE);
  Redraw();
}

void TerminalBackend::RepaintAll() {
  // Whatever else wrote to the terminal may have changed its modes too.
  TakeTerminalAgain();
  Redraw();
}

void TerminalBackend::Redraw() {
  if (State_->HasScreen) {
    Draw();
  } else {
    refresh();
  }
}

bool TerminalBackend::HasTheForeground() {
  TerminalHandover& handover = State_->Handover;
  if (!handover.AwaitingForeground.load()) return true;
  if (::tcgetpgrp(handover.Fd) != ::getpgrp()) return false;
  // As in the SIGCONT handler: if this fails, the redraw still comes.
  (void)::tcsetattr(handover.Fd, TCSADRAIN, &handover.ProgramModes);
  handover.AwaitingForeground.store(false);
  handover.Resumed.store(true);
  return true;
}

void TerminalBackend::WaitForWake(std::chrono::milliseconds timeout) {
  pollfd wake{State_->Wake.ReadEnd(), POLLIN, 0};
  // Without a pipe this only sleeps; a signal cuts it short (-1), and the
  // caller looks again.
  if (::poll(&wake, 1, static_cast<int>(timeout.count())) > 0) State_->Wake.Drain();
}

void TerminalBackend::Draw() {
  State& s = *State_;
  // In the background the screen is the shell's: it is drawn afresh when
  // the program comes to the foreground.
  if (!HasTheForeground()) return;
  TakeBackIfResumed();
  int rows = 0, columns = 0;
  getmaxyx(stdscr, rows, columns);
  if (rows < kLeastScreenRows || columns < kScreenColumns) return ShowSizeNotice(columns, rows);
  // A screen laid out for more rows than the terminal has now (a window is
  // open over it) shows its top rows until it is laid out again.
  const int shown_rows = std::min(rows, s.Cells.Rows());
  if (s.TooSmall) {
    s.TooSmall = false;
    erase();
  }

  if (s.Utf8) {
    std::array<cchar_t, kScreenColumns> line{};
    for (int row = 0; row < shown_rows; ++row) {
      for (int column = 0; column < kScreenColumns; ++column) {
        const Cell& cell = s.Cells.at(column, row);
        const CellStyle& style = s.StyleOf(cell.Attribute);
        const wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.Character)), L'\0'};
        setcchar(&line[static_cast<std::size_t>(column)], glyph, style.Attributes, style.Pair, nullptr);
      }
      mvwadd_wchnstr(stdscr, row, 0, line.data(), kScreenColumns);
    }
  } else {
    std::array<chtype, kScreenColumns> line{};
    for (int row = 0; row < shown_rows; ++row) {
      for (int column = 0; column < kScreenColumns; ++column) {
        const Cell& cell = s.Cells.at(column, row);
        const CellStyle& style = s.StyleOf(cell.Attribute);
        line[static_cast<std::size_t>(column)] =
            static_cast<chtype>(static_cast<unsigned char>(Cp437ToAscii(cell.Character))) | style.Attributes |
            static_cast<chtype>(COLOR_PAIR(style.Pair));
      }
      mvwaddchnstr(stdscr, row, 0, line.data(), kScreenColumns);
    }
  }

  const int visibility = s.Cursor.Hidden() ? 0 : 1;
  if (visibility != s.CursorVisibility && curs_set(visibility) != ERR) s.CursorVisibility = visibility;
  move(std::min(s.CursorRow, shown_rows - 1), s.CursorColumn);
  refresh();
}

void TerminalBackend::ShowSizeNotice(int columns, int rows) {
  State& s = *State_;
  s.TooSmall = true;
  erase();
  attrset(A_NORMAL);
  const std::vector<std::string> notice = SizeNoticeRows(columns, rows);
  for (std::size_t row = 0; row < notice.size(); ++row) mvaddstr(static_cast<int>(row), 0, notice[row].c_str());
  if (s.CursorVisibility != 0 && curs_set(0) != ERR) s.CursorVisibility = 0;
  refresh();
}

std::optional<CursesInput> TerminalBackend::Read(std::chrono::milliseconds timeout) {
  const auto from_curses = [this]() -> std::optional<CursesInput> {
    wint_t value = 0;
    const int status = wget_wch(stdscr, &value);
    if (status == ERR) return std::nullopt;
    const CursesInput input{status == KEY_CODE_YES, static_cast<std::uint32_t>(value)};
    if (!input.FunctionKey) return input;
    const auto keypad = State_->KeypadCodes.find(input.Value);
    return keypad != State_->KeypadCodes.end() ? keypad->second : input;
  };
  if (timeout != kWaitForInput) {
    wtimeout(stdscr, static_cast<int>(timeout.count()));
    return from_curses();
  }
  // Waiting in poll rather than in curses: poll returns for every signal and
  // for the wake pipe, so a resumed run is redrawn at once, and curses reads
  // only what is there.
  for (;;) {
    // In the background, reading the terminal would stop the run (or fail):
    // only the wake pipe is watched, and the foreground looked for.
    if (!HasTheForeground()) {
      WaitForWake(kForegroundCheck);
      continue;
    }
    if (State_->Handover.Resumed.load()) Repaint();
    wtimeout(stdscr, 0);
    if (std::optional<CursesInput> input = from_curses()) return input;
    std::array<pollfd, 2> waits = {pollfd{STDIN_FILENO, POLLIN, 0}, pollfd{State_->Wake.ReadEnd(), POLLIN, 0}};
    const int ready = ::poll(waits.data(), waits.size(), -1);
    if (ready < 0 && errno == EINTR) continue;  // a resize or a resume, seen on the next round
    if (ready < 0) return std::nullopt;
    if (waits[1].revents != 0) {
      State_->Wake.Drain();
      continue;
    }
    if ((waits[0].revents & POLLIN) == 0) return std::nullopt;
    wtimeout(stdscr, -1);
    return from_curses();  // nothing: the end of input
  }
}

KeyPress TerminalBackend::ReadKey() {
  State& s = *State_;
  for (;;) {
    if (!s.Active) throw ProgramExit{kExitStatusHangup};
    std::optional<DecodedInput> input = ReadDecodedInput(*this, s.Sequences, s.EscapeDelay);
    if (!input) throw ProgramExit{kExitStatusHangup};
    const MappedKey key = KeyFromCurses(input->Input);
    if (key.Kind == CursesKeyKind::kResize) {
      Repaint();
      // The screen may take the new rows: its owner lays it out again.
      if (!s.TooSmall) return ExtendedKey(scan::kResize);
      continue;
    }
    if (key.Kind != CursesKeyKind::kKey) continue;
    if (key.Key.Scan == 0 && key.Key.Character == kRepaintKey) {
      RepaintAll();
      continue;
    }
    if (s.SuspendKey && key.Key.Scan == 0 && key.Key.Character == *s.SuspendKey) {
      // As the terminal itself would: the whole foreground process group.
      // This fails only without the right to signal the own group; the key
      // then does nothing.
      (void)::kill(0, SIGTSTP);
      continue;
    }
    // Keys typed at a screen the user cannot see are not acted on; Ctrl-C still ends the run.
    if (s.TooSmall && key.Key.Character != kCtrlC) continue;
    if (key.Key.Character == 0 && key.Key.Scan == scan::kPaste) s.PastedText = std::move(input->PastedText);
    return key.Key;
  }
}

std::string TerminalBackend::TakePastedText() { return std::exchange(State_->PastedText, {}); }

void TerminalBackend::Pause(int milliseconds) {
  State& s = *State_;
  if (s.Active && HasTheForeground()) {
    TakeBackIfResumed();
    refresh();
  }
  // Watching the wake pipe: a resume during the pause is redrawn at once.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    WaitForWake(std::min(left, kForegroundCheck));
    if (s.Active && HasTheForeground() && s.Handover.Resumed.load()) Repaint();
  }
}

void TerminalBackend::Ring() {
  if (State_->Active) beep();
}

void TerminalBackend::ToneOn(int) {
  State& s = *State_;
  if (!s.Sounding) Ring();
  s.Sounding = true;
}

void TerminalBackend::ToneOff() { State_->Sounding = false; }

void TerminalBackend::Bell() { Ring(); }

bool TerminalBackend::IsMonochrome() const { return State_->Monochrome; }

int TerminalBackend::Rows() const {
  if (!State_->Active) return kScreenRows;
  int rows = 0, columns = 0;
  getmaxyx(stdscr, rows, columns);
  return std::clamp(rows, kLeastScreenRows, kMostScreenRows);
}

void TerminalBackend::Restore() {
  State& s = *State_;
  if (!s.Active) return;
  s.Active = false;
  // Curses leaves the cursor at the start of its row; put it back where the program had it.
  const bool cursor_back = s.HasScreen && !s.TooSmall;
  curs_set(1);
  endwin();
  PutTerminalString(s.Paste.Off);
  // Setting the modes and writing to the terminal fail only when the
  // terminal has gone; there is nobody left to tell.
  (void)::tcsetattr(s.Handover.Fd, TCSADRAIN, &s.Handover.ShellModes);
  TerminalSignals::Release();
  if (cursor_back) PutCursorAddress(s.CursorRow, s.CursorColumn);
  (void)std::fflush(stdout);
}

void TerminalBackend::SetBreakTarget(CancelToken* token) {
  State& s = *State_;
  // Setting the modes fails only when the terminal has gone; then no key comes either.
  if (token == nullptr) {
    // A key again before the watch ends, which still counts a Ctrl-C that came meanwhile.
    if (s.BreakWatch && s.Active) (void)::tcsetattr(s.Handover.Fd, TCSANOW, &s.Handover.ProgramModes);
    s.BreakWatch.reset();
    return;
  }
  if (!s.Active) return;
  s.BreakWatch.emplace(*token);
  if (!s.BreakWatch->Watching()) {
    s.BreakWatch.reset();  // Ctrl-C then waits for the next key read
    return;
  }
  // Only Ctrl-C signals, and nothing typed before it is thrown away.
  termios modes = s.Handover.ProgramModes;
  modes.c_lflag |= ISIG | NOFLSH;
  modes.c_cc[VINTR] = kCtrlC;
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  modes.c_cc[VSUSP] = _POSIX_VDISABLE;
  (void)::tcsetattr(s.Handover.Fd, TCSANOW, &modes);
}

void TerminalBackend::WriteAfterScreen(std::string_view line) {
  State& s = *State_;
  Restore();
  if (!s.WroteAfterScreen) {
    s.WroteAfterScreen = true;
    // The row below the screen; on a terminal with no row to spare, the
    // screen moves up one row to make room.
    if (LINES > s.Cells.Rows()) {
      PutCursorAddress(s.Cells.Rows(), 0);
    } else {
      PutCursorAddress(LINES - 1, 0);
      (void)std::fputs("\r\n", stdout);
    }
  }
  const std::string text = (s.Utf8 ? Cp437ToUtf8(line) : Cp437ToAsciiText(line)) + "\r\n";
  // As in Restore: a failure means the terminal has gone.
  (void)std::fwrite(text.data(), 1, text.size(), stdout);
  (void)std::fflush(stdout);
}

}  // namespace kaldrex
