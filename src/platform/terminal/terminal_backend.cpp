/*
 * Draws an 80x25 character screen on a real terminal through curses and reads keys from it. Open
 * checks for a terminal and runs Start, which saves the terminal's modes, starts curses, and then
 * installs handlers for the ending signals. Present stores the cells and cursor in State and Draw
 * paints from there, so ReadKey can repaint after a resize without the caller. Restore hands the
 * terminal back once; after it Present does nothing, ReadKey ends the run, and WriteAfterScreen
 * writes plain lines past curses. The signal handler shares only the restore data that
 * live_terminal points to.
 */
#include "platform/terminal/terminal_backend.h"

#include <curses.h>
#include <langinfo.h>
#include <signal.h>
#include <strings.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/cp437.h"
#include "platform/runtime_error.h"
#include "platform/terminal/cell_look.h"
#include "platform/terminal/curses_keys.h"
#include "platform/terminal/terminfo_strings.h"
#include "platform/write_all.h"

namespace kaldrex {

namespace {

constexpr std::array<int, 4> kRestoringSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
// 128 + 1 = 129, the same status RestoreTerminalAndExit gives for a real SIGHUP.
constexpr int kExitStatusHangup = 128 + SIGHUP;

// What a signal handler needs to give the terminal back, prepared while the
// terminal is taken over so that the handler only writes and sets modes.
struct SignalRestore {
  int fd = STDOUT_FILENO;
  termios modes{};
  // A fixed array, so the handler needs no heap; Start cuts a longer sequence off at this size.
  std::array<char, 512> bytes{};
  std::size_t length = 0;
};

// The one mutable global: a signal handler can reach the terminal only
// through a static. It points into the live backend while that backend holds
// the terminal, and is null otherwise.
std::atomic<const SignalRestore*> live_terminal{nullptr};
static_assert(std::atomic<const SignalRestore*>::is_always_lock_free, "read from a signal handler");

// Runs in signal context, so it keeps to write, tcsetattr and _exit, which are async-signal-safe.
// Curses' endwin and exit are not, and could find the interrupted code halfway through an update.
// With a null pointer the terminal is not held and only the exit remains.
void RestoreTerminalAndExit(int signal_number) {
  if (const SignalRestore* restore = live_terminal.load()) {
    [[maybe_unused]] const ssize_t written = ::write(restore->fd, restore->bytes.data(), restore->length);
    ::tcsetattr(restore->fd, TCSANOW, &restore->modes);
  }
  ::_exit(128 + signal_number);
}

// Depends on the setlocale call in Open: before it the program is in the "C" locale, whatever the
// environment says.
bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr) return false;
  return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
}

// A variable that is set but empty counts as not set.
bool NoColorRequested() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

// The curses attributes and colour pair of one PC attribute byte.
struct CellStyle {
  attr_t attributes = A_NORMAL;
  short pair = 0;
};

}  // namespace

struct TerminalBackend::State {
  SCREEN* screen = nullptr;
  bool active = false;  // curses holds the terminal
  bool utf8 = false;
  bool monochrome = false;
  bool sixteen_colours = false;

  std::array<CellStyle, 256> styles{};
  std::array<bool, 256> style_known{};
  // Indexed by foreground * 8 + background: foreground 14 on background 1 is entry 113, and the
  // last, 15 on 7, is 127.
  std::array<short, 16 * 8> pair_of_colours{};  // 0: not allocated yet
  short next_pair = 1;

  bool too_small = false;
  // The visibility last accepted by curs_set; -1 matches neither 0 nor 1, so the first draw sets
  // it.
  int cursor_visibility = -1;
  bool has_screen = false;
  CellGrid cells;
  int cursor_column = 0;
  int cursor_row = 0;
  CursorShape cursor_shape;

  bool bell_rung = false;
  bool wrote_after_screen = false;

  SignalRestore signal_restore;
  std::array<struct sigaction, kRestoringSignals.size()> previous_actions{};

  const CellStyle& StyleOf(std::uint8_t attribute);
  short PairFor(int foreground, int background);
};

// Allocates a curses pair the first time a colour combination is asked for. Numbering starts at 1
// because pair 0 is the terminal's default, which lets 0 also mark a free entry. next_pair
// advances only when init_pair succeeds, so a failure uses up no number.
short TerminalBackend::State::PairFor(int foreground, int background) {
  short& pair = pair_of_colours[static_cast<std::size_t>(foreground * 8 + background)];
  if (pair == 0 && next_pair < COLOR_PAIRS) {
    if (init_pair(next_pair, static_cast<short>(foreground), static_cast<short>(background)) == OK) pair = next_pair++;
  }
  return pair;  // the terminal's default colours when the pairs have run out
}

// Works out each attribute byte once and then answers from the table. The monochrome and
// sixteen_colours flags must therefore be final before the first draw, since a cached style is not
// worked out again.
const CellStyle& TerminalBackend::State::StyleOf(std::uint8_t attribute) {
  CellStyle& style = styles[attribute];
  if (style_known[attribute]) return style;
  const CellLook look = monochrome ? MonochromeCellLook(attribute) : ColourCellLook(attribute, sixteen_colours);
  style.attributes = A_NORMAL;
  if (look.bold) style.attributes |= A_BOLD;
  if (look.reverse) style.attributes |= A_REVERSE;
  // A negative foreground means the look asks for no colours of its own, so it takes pair 0.
  style.pair = look.foreground < 0 ? 0 : PairFor(look.foreground, look.background);
  style_known[attribute] = true;
  return style;
}

TerminalBackend::TerminalBackend() : state_(std::make_unique<State>()) {}

std::unique_ptr<TerminalBackend> TerminalBackend::Open(std::string& error_message) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    error_message = "KALDREX needs a terminal: its standard input and output must be one.";
    return nullptr;
  }
  if (live_terminal.load() != nullptr) {
    error_message = "KALDREX already holds the terminal.";
    return nullptr;
  }
  // Must come before curses starts, because ncurses takes its character encoding from the locale.
  std::setlocale(LC_ALL, "");
  std::unique_ptr<TerminalBackend> backend(new TerminalBackend());
  if (!backend->Start(error_message)) return nullptr;
  return backend;
}

bool TerminalBackend::Start(std::string& error_message) {
  State& s = *state_;
  SignalRestore& restore = s.signal_restore;
  restore.fd = STDOUT_FILENO;
  // Read before newterm changes anything: these are the modes that both Restore and the signal
  // handler put back.
  if (::tcgetattr(restore.fd, &restore.modes) != 0) {
    error_message = "KALDREX cannot read the terminal's modes.";
    return false;
  }

  // The dispositions to give back at the end: those from before curses
  // installed handlers of its own.
  for (std::size_t i = 0; i < kRestoringSignals.size(); ++i)
    ::sigaction(kRestoringSignals[i], nullptr, &s.previous_actions[i]);

  if (TerminalDescriptionFound(restore.fd)) s.screen = newterm(nullptr, stdout, stdin);
  if (s.screen == nullptr) {
    const char* type = std::getenv("TERM");
    error_message = std::string("KALDREX cannot use this terminal (TERM=") + (type != nullptr ? type : "") + ").";
    return false;
  }
  s.active = true;
  raw();  // Ctrl-C arrives as a key; the console ends the run for it
  noecho();
  nonl();  // Enter arrives as CR
  keypad(stdscr, TRUE);
  set_escdelay(25);  // a lone ESC without a noticeable wait

  s.utf8 = LocaleIsUtf8();
  s.monochrome = true;
  // The order matters: COLORS has a value only after start_color, which in turn is called only
  // when colour is wanted and available.
  if (!NoColorRequested() && has_colors() && start_color() == OK && COLORS >= 8) {
    // With the terminal's default colours in use, curses does not blank the
    // bottom line when it gives the terminal back.
    use_default_colors();
    s.monochrome = false;
    s.sixteen_colours = COLORS >= 16;
  }

  refresh();
  WriteAll(restore.fd, StayOnTheOwnScreen());
  // Leaving the alternate screen brings back contents curses knows nothing of, so the next refresh
  // must repaint everything instead of sending differences.
  clearok(curscr, TRUE);

  const std::string interrupted = InterruptedRunSequence();
  restore.length = std::min(interrupted.size(), restore.bytes.size());
  std::memcpy(restore.bytes.data(), interrupted.data(), restore.length);
  // Published only once the modes, bytes and length are complete, and before the handlers go in,
  // so a handler cannot see half-filled data.
  live_terminal.store(&restore);

  struct sigaction action {};
  action.sa_handler = RestoreTerminalAndExit;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kRestoringSignals) ::sigaction(signal_number, &action, nullptr);
  return true;
}

// Restore comes first because endwin needs the screen that delscreen frees. A null screen means
// Start failed before installing its handlers, so there are no dispositions to put back.
TerminalBackend::~TerminalBackend() {
  State& s = *state_;
  Restore();
  if (s.screen != nullptr) {
    for (std::size_t i = 0; i < kRestoringSignals.size(); ++i)
      ::sigaction(kRestoringSignals[i], &s.previous_actions[i], nullptr);
    delscreen(s.screen);
  }
}

void TerminalBackend::Present(const CellGrid& cells, int cursor_column, int cursor_row, CursorShape cursor) {
  State& s = *state_;
  if (!s.active) return;
  s.cells = cells;
  // Column 80 becomes 79, for example, so the later move cannot fail for being off the screen.
  s.cursor_column = std::clamp(cursor_column, 0, kScreenColumns - 1);
  s.cursor_row = std::clamp(cursor_row, 0, kScreenRows - 1);
  s.cursor_shape = cursor;
  s.has_screen = true;
  Draw();
}

void TerminalBackend::Draw() {
  State& s = *state_;
  int rows = 0, columns = 0;
  getmaxyx(stdscr, rows, columns);
  if (rows < kScreenRows || columns < kScreenColumns) return ShowSizeNotice(columns, rows);
  if (s.too_small) {
    s.too_small = false;
    // Clears the notice, including any part outside the 80x25 area that the rows below would not
    // overwrite.
    erase();
  }

  if (s.utf8) {
    std::array<cchar_t, kScreenColumns> line{};
    for (int row = 0; row < kScreenRows; ++row) {
      for (int column = 0; column < kScreenColumns; ++column) {
        const Cell& cell = s.cells.at(column, row);
        const CellStyle& style = s.StyleOf(cell.Attribute);
        const wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.Character)), L'\0'};
        setcchar(&line[static_cast<std::size_t>(column)], glyph, style.attributes, style.pair, nullptr);
      }
      // Places finished cells without advancing the cursor or wrapping, so filling the bottom
      // right corner cannot scroll the window.
      mvwadd_wchnstr(stdscr, row, 0, line.data(), kScreenColumns);
    }
  } else {
    std::array<chtype, kScreenColumns> line{};
    for (int row = 0; row < kScreenRows; ++row) {
      for (int column = 0; column < kScreenColumns; ++column) {
        const Cell& cell = s.cells.at(column, row);
        const CellStyle& style = s.StyleOf(cell.Attribute);
        // One chtype holds character, attributes and pair together; going through unsigned char
        // keeps a sign bit from spreading into the attribute bits.
        line[static_cast<std::size_t>(column)] = static_cast<chtype>(static_cast<unsigned char>(Cp437ToAscii(cell.Character))) |
                                                 style.attributes | static_cast<chtype>(COLOR_PAIR(style.pair));
      }
      mvwaddchnstr(stdscr, row, 0, line.data(), kScreenColumns);
    }
  }

  const int visibility = s.cursor_shape.Hidden() ? 0 : 1;
  if (visibility != s.cursor_visibility && curs_set(visibility) != ERR) s.cursor_visibility = visibility;
  // Comes after the drawing because refresh leaves the terminal's cursor at the window's cursor
  // position.
  move(s.cursor_row, s.cursor_column);
  refresh();
}

void TerminalBackend::ShowSizeNotice(int columns, int rows) {
  State& s = *state_;
  s.too_small = true;
  erase();
  const std::string notice = "KALDREX needs an " + std::to_string(kScreenColumns) + "x" + std::to_string(kScreenRows) +
                             " terminal; this one is " + std::to_string(columns) + "x" + std::to_string(rows) + ".";
  attrset(A_NORMAL);
  mvaddstr(0, 0, notice.c_str());
  if (s.cursor_visibility != 0 && curs_set(0) != ERR) s.cursor_visibility = 0;
  refresh();
}

KeyPress TerminalBackend::ReadKey() {
  State& s = *state_;
  if (!s.active) throw ProgramExit{kExitStatusHangup};
  for (;;) {
    wint_t value = 0;
    // Cleared so that an EINTR left over from an earlier call is not taken for this read's, which
    // would turn end of input into an endless loop.
    errno = 0;
    const int status = wget_wch(stdscr, &value);
    if (status == ERR) {
      if (errno == EINTR) continue;
      throw ProgramExit{kExitStatusHangup};
    }
    if (status == KEY_CODE_YES && value == KEY_RESIZE) {
      // The terminal may have moved or rewrapped its text while resizing, so what curses believes
      // is on it no longer holds.
      clearok(curscr, TRUE);
      if (s.has_screen) {
        Draw();
      } else {
        refresh();
      }
      continue;
    }
    const std::optional<KeyPress> key = KeyFromCurses(status == KEY_CODE_YES, static_cast<std::uint32_t>(value));
    if (!key) continue;
    // Keys typed at a screen the user cannot see are not acted on; Ctrl-C still ends the run.
    if (s.too_small && key->Character != kCtrlC) continue;
    // Only a key that is handed out allows the next bell; dropped keys and resizes do not.
    s.bell_rung = false;
    return *key;
  }
}

// Shows pending output before the wait. After Restore it still sleeps but leaves the terminal
// alone.
void TerminalBackend::Pause(int milliseconds) {
  if (state_->active) refresh();
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void TerminalBackend::Ring() {
  State& s = *state_;
  if (!s.active || s.bell_rung) return;
  s.bell_rung = true;
  beep();
}

void TerminalBackend::ToneOn(int) { Ring(); }

void TerminalBackend::Bell() { Ring(); }

bool TerminalBackend::IsMonochrome() const { return state_->monochrome; }

// Does its work once: the cleared active flag makes later calls, such as the destructor's, return
// at once.
void TerminalBackend::Restore() {
  State& s = *state_;
  if (!s.active) return;
  s.active = false;
  // Curses leaves the cursor at the start of its row; put it back where the program had it.
  const std::string cursor_back = s.has_screen && !s.too_small ? CursorAddress(s.cursor_row, s.cursor_column) : std::string();
  curs_set(1);
  endwin();
  ::tcsetattr(s.signal_restore.fd, TCSADRAIN, &s.signal_restore.modes);
  WriteAll(s.signal_restore.fd, cursor_back);
  // Cleared last, so a signal arriving during the steps above still finds what it needs to finish
  // the job.
  live_terminal.store(nullptr);
}

void TerminalBackend::WriteAfterScreen(std::string_view line) {
  State& s = *state_;
  Restore();
  std::string out;
  if (!s.wrote_after_screen) {
    s.wrote_after_screen = true;
    // The row below the screen; on a terminal with no row to spare, the
    // screen moves up one row to make room.
    if (LINES > kScreenRows) {
      out += CursorAddress(kScreenRows, 0);
    } else {
      out += CursorAddress(LINES - 1, 0);
      out += "\r\n";
    }
  }
  out += s.utf8 ? Cp437ToUtf8(line) : Cp437ToAsciiText(line);
  out += "\r\n";
  WriteAll(s.signal_restore.fd, out);
}

}  // namespace kaldrex
