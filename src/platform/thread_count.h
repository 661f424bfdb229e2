#pragma once
// How many threads read worksheets and examine directory entries at once.
// The environment variable KALDREX_THREADS sets it (1 reads one file after
// another); otherwise it is the number of online CPUs this process may run on,
// at most kDefaultThreadsCap.


namespace kaldrex {

inline constexpr const char* kThreadsVariable = "KALDREX_THREADS";
// More threads than this rarely pay on one disk unless asked for.
inline constexpr unsigned kDefaultThreadsCap = 16;
// The most KALDREX_THREADS may ask for; larger values are taken as this.
inline constexpr unsigned kMostThreads = 256;

// The thread count for the setting (the variable's value, null when unset)
// and the number of online CPUs (0 or less when unknown). A setting that is
// not a whole number of at least 1 is ignored.
unsigned ThreadCount(const char* setting, long online_cpus);

// ThreadCount of this process's environment and usable CPUs.
unsigned ThreadCountFromEnvironment();

// The online CPUs this process may run on.
long UsableCpus();

}  // namespace kaldrex
