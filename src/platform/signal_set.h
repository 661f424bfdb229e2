#pragma once
// Signal sets made in one step. Safe in a signal handler.

#include <signal.h>

#include <initializer_list>

namespace kaldrex {

// The set of exactly the given signals.
inline sigset_t SignalSet(std::initializer_list<int> signal_numbers) {
  sigset_t set;
  (void)sigemptyset(&set);  // fails only for a null set
  // Fails only for a number that is no signal; callers pass signals by name.
  for (const int signal_number : signal_numbers) (void)sigaddset(&set, signal_number);
  return set;
}

}  // namespace kaldrex
