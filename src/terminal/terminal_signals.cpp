#include "terminal/terminal_signals.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kaldrex {

namespace {

constexpr std::array<int, 4> kEndingSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::array<int, 5> kCrashSignals = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr std::size_t kCrashStackSize = 64 * 1024;

// The one mutable global: a signal handler can reach the terminal only
// through a static. It points into the live backend while that backend holds
// the terminal, and is null otherwise.
std::atomic<TerminalHandover*> live_handover{nullptr};
static_assert(std::atomic<TerminalHandover*>::is_always_lock_free, "read from a signal handler");
static_assert(std::atomic<bool>::is_always_lock_free, "written from a signal handler");
static_assert(std::atomic<const TerminalHandover::LeaveSequence*>::is_always_lock_free, "read from a signal handler");

void GiveBack(const TerminalHandover& handover) {
  // Nothing can be done about a failure here, in a handler, with the
  // terminal possibly gone; the modes matter most and come last.
  const TerminalHandover::LeaveSequence& leave = *handover.Leave.load();
  (void)::write(handover.Fd, leave.Bytes.data(), leave.Length);
  (void)::tcsetattr(handover.Fd, TCSADRAIN, &handover.ShellModes);
}

// Raises signal_number with its default action, which takes effect here
// (the handler running it had it blocked). These calls fail only for a
// signal number that is not valid, and the handled ones all are.
void RaiseWithDefaultAction(int signal_number) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  (void)::sigaction(signal_number, &default_action, nullptr);
  (void)::raise(signal_number);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  (void)::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
}

void GiveBackAndDie(int signal_number) {
  if (const TerminalHandover* handover = live_handover.exchange(nullptr)) GiveBack(*handover);
  RaiseWithDefaultAction(signal_number);
}

void InstallHandler(int signal_number, void (*handler)(int), int flags = 0) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  // One handler at a time: an ending signal does not break into a suspend.
  sigemptyset(&action.sa_mask);
  for (int other : TerminalSignals::kHandledSignals)
    if (other != SIGCONT) sigaddset(&action.sa_mask, other);
  // Fails only for a signal number that cannot be caught, and these all can.
  (void)::sigaction(signal_number, &action, nullptr);
}

// Continued in the background the terminal is not the program's: the main
// loop takes it once the program is in the foreground.
void TakeBack() {
  TerminalHandover* handover = live_handover.load();
  if (handover == nullptr) return;
  if (::tcgetpgrp(handover->Fd) == ::getpgrp()) {
    // Nothing to be done in a handler if this fails; the redraw still comes.
    (void)::tcsetattr(handover->Fd, TCSADRAIN, &handover->ProgramModes);
    handover->AwaitingForeground.store(false);
    handover->Resumed.store(true);
  } else {
    handover->AwaitingForeground.store(true);
  }
  // A full pipe already holds a wake-up; a failure leaves the wait to the
  // signal that interrupts it.
  if (handover->WakeFd >= 0) (void)::write(handover->WakeFd, "", 1);
}

void GiveBackAndStop(int) {
  const int saved_errno = errno;
  if (const TerminalHandover* handover = live_handover.load()) GiveBack(*handover);
  // The process stops here until SIGCONT; in an orphaned process group the
  // system does not stop it, and the terminal is taken back at once.
  RaiseWithDefaultAction(SIGTSTP);
  TakeBack();
  InstallHandler(SIGTSTP, GiveBackAndStop, SA_RESTART);
  errno = saved_errno;
}

void TakeBackAfterContinue(int) {
  const int saved_errno = errno;
  TakeBack();
  errno = saved_errno;
}

}  // namespace

TerminalSignals::TerminalSignals() {
  // Asking and setting dispositions fails only for signal numbers that are not valid.
  for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
    (void)::sigaction(kHandledSignals[i], nullptr, &Previous_[i]);
    if (kHandledSignals[i] == SIGTSTP)
      SuspendAllowed_ = (Previous_[i].sa_flags & SA_SIGINFO) == 0 && Previous_[i].sa_handler == SIG_DFL;
  }
}

TerminalSignals::~TerminalSignals() {
  if (!Installed_) return;
  Release();
  for (std::size_t i = 0; i < kHandledSignals.size(); ++i)
    (void)::sigaction(kHandledSignals[i], &Previous_[i], nullptr);
  // Giving back the stack that was in place (or none) cannot fail: it was in place before.
  (void)::sigaltstack(&PreviousStack_, nullptr);
}

void TerminalSignals::Install(TerminalHandover& handover) {
  live_handover.store(&handover);
  if (Installed_) return;
  Installed_ = true;
  CrashStack_.resize(std::max<std::size_t>(kCrashStackSize, SIGSTKSZ));
  stack_t stack{};
  stack.ss_sp = CrashStack_.data();
  stack.ss_size = CrashStack_.size();
  // Without a stack of their own the crash handlers still run, on the
  // program's stack: only a stack overflow would then go unrestored.
  if (::sigaltstack(&stack, &PreviousStack_) != 0) PreviousStack_.ss_flags = SS_DISABLE;
  for (int signal_number : kEndingSignals) InstallHandler(signal_number, GiveBackAndDie);
  for (int signal_number : kCrashSignals) InstallHandler(signal_number, GiveBackAndDie, SA_ONSTACK);
  // Restarting calls: a suspend in the middle of an update or a print job
  // must not fail their reads and writes. A key wait still wakes (poll is
  // never restarted) to redraw.
  if (SuspendAllowed_) InstallHandler(SIGTSTP, GiveBackAndStop, SA_RESTART);
  InstallHandler(SIGCONT, TakeBackAfterContinue, SA_RESTART);
}

void TerminalSignals::Release() { live_handover.store(nullptr); }

bool TerminalSignals::TerminalHeld() { return live_handover.load() != nullptr; }

}  // namespace kaldrex
