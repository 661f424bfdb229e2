#pragma once
// Signals while the program holds the terminal. Each handler does only what
// is safe in a signal handler: it writes bytes prepared in advance and sets
// the terminal's modes.
//
// - SIGTERM, SIGHUP, SIGINT, SIGQUIT, and the crash signals SIGABRT, SIGSEGV,
//   SIGBUS, SIGFPE, SIGILL: the terminal is given back, then the signal is
//   raised again with its default action, so that the process ends as the
//   system reports that signal (128 + its number in a shell; a core dump
//   where the system makes one). The crash signals run on a stack of their
//   own, so that a stack overflow still restores the terminal.
// - SIGTSTP (suspend): the terminal is given back and the process stops.
//   Suspending is left alone when SIGTSTP was ignored at start (no job
//   control).
// - SIGCONT (after a suspend, or any stop): in the terminal's foreground, the
//   program's modes are put back and the screen is marked for a full redraw;
//   continued in the background (the shell's bg), the terminal is left to
//   the foreground, and the handover notes that the program waits for it (a
//   shell may bring the program to the foreground without another signal).
//   Either way the wake pipe gets a byte, so that a key wait or a pause
//   sees it at once.

#include <signal.h>
#include <termios.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <vector>

namespace kaldrex {

// What the handlers need to give the terminal back and take it again.
struct TerminalHandover {
  int Fd = -1;
  termios ShellModes{};
  termios ProgramModes{};
  // The bytes that leave the screen for the shell, in two copies: the one
  // Leave names is whole while the other is rewritten (the screen's height
  // changed), since a handler may run on any thread at any moment.
  struct LeaveSequence {
    std::array<char, 512> Bytes{};
    std::size_t Length = 0;
  };
  std::array<LeaveSequence, 2> LeaveCopies{};
  std::atomic<const LeaveSequence*> Leave{&LeaveCopies[0]};
  int WakeFd = -1;                              // the write end of the wake pipe; -1: none
  std::atomic<bool> Resumed{false};             // set by SIGCONT: the screen needs a full redraw
  std::atomic<bool> AwaitingForeground{false};  // set by SIGCONT in the background
};

class TerminalSignals {
 public:
  static constexpr std::array<int, 11> kHandledSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGSEGV,
                                                          SIGBUS,  SIGFPE, SIGILL, SIGTSTP, SIGCONT};

  // Notes the dispositions in force, to give them back at the end; called
  // before curses installs handlers of its own.
  TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;
  // Gives back the dispositions noted at construction.
  ~TerminalSignals();

  // Installs the handlers, working on handover until Release. Only one
  // handover can be live at a time.
  void Install(TerminalHandover& handover);
  // The terminal has been given back: the handlers leave it alone.
  static void Release();
  // True while some handover is live.
  static bool TerminalHeld();

  bool SuspendAllowed() const { return SuspendAllowed_; }

 private:
  std::array<struct sigaction, kHandledSignals.size()> Previous_{};
  bool SuspendAllowed_ = false;
  bool Installed_ = false;
  std::vector<char> CrashStack_;
  stack_t PreviousStack_{};
};

}  // namespace kaldrex
