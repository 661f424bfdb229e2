#pragma once
// How the recursive modes share the machine between the directories of a
// tree: a small directory is worked on by one thread, side by side with
// others; one that has work enough for every thread is worked on alone,
// with all of them.

#include <cstddef>

namespace kaldrex {

struct DirectoryThreads {
  bool Alone = false;    // no other directory is worked on meanwhile
  unsigned Threads = 1;  // threads for this directory's own work
};

// For a directory of files worksheets (or files to read), when the run has threads.
DirectoryThreads ThreadsForDirectory(std::size_t files, unsigned threads);

// How many threads update small directories side by side when the run has
// threads: twice as many, since an update waits for its files to reach the
// disk, and a CPU would idle meanwhile; fewer when the process's address
// space would not hold them (see platform/thread_count.h).
unsigned UpdateWorkers(unsigned threads);

// How many directories are out at once for workers threads: enough that
// every one has the next at hand, few enough that their results stay small;
// fewer when the descriptors free for the process would not hold that many
// directories' files at once.
std::size_t DirectoriesAtOnce(unsigned workers);

}  // namespace kaldrex
