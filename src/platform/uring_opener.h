#pragma once
// Opening files through io_uring: each open, its first read and its close
// linked in one submission, into a fixed-file slot of the thread's own ring,
// so that one system call does the work of three and the process's file
// table (and its lock, shared by every thread) is never touched. A file the
// listing saw as larger than kFirstReadBytes, or as empty, is opened by
// plain system calls, as is the rest of a file that wants more than its
// first read gave (see ListedFile). The first read never waits (RWF_NOWAIT:
// a ring would wait on a FIFO whatever its flags); one that would have, be
// it a FIFO or a file not in memory, leaves the file to the plain way, and
// after a run of such files the opener reads by plain calls alone.

#include <memory>

#include "platform/file_service.h"

namespace kaldrex {

// A FileOpener for the calling thread, or null when there is no io_uring to
// be had: built without liburing, a kernel without it or without opening
// and closing into fixed-file slots (5.15 and later have both), forbidden
// (ENOSYS, EPERM in many containers), or a set-up that fails (the ring's
// memory, the registered file table, which counts against RLIMIT_NOFILE).
// The set-up tries one such open and close before it answers.
// Names are opened in the directory root (AT_FDCWD: the current one).
std::unique_ptr<FileOpener> MakeUringOpener(int root);

}  // namespace kaldrex
