#pragma once
// FileService on POSIX files: names relative to the current directory, or
// to a directory handle for a service rooted there (see the second
// constructor), so that several directories can be worked on at once while
// the current directory stays the process's own.

#include <ctime>
#include <memory>

#include "platform/file_service.h"

namespace kaldrex {

class PosixFileService : public FileService {
 public:
  // How Stage makes its temporary file. kUnnamedWhereSupported writes a file
  // without a name (O_TMPFILE), which no kill can leave behind; Commit then
  // links it under a hidden ".<name>.<number>.tmp" and renames that over the
  // target (or links it as the target when there is none), so a SIGKILL
  // between those two calls leaves the temporary name. Where the file system
  // has no unnamed files it falls back to kNamed: the hidden temporary is
  // made at once, written and renamed; it is removed on every failure the
  // process lives through. Every writer holds a lock (flock) on its
  // temporary for as long as it exists.
  enum class Temporaries { kUnnamedWhereSupported, kNamed };

  // How OpenerForThread's openers read. kIoUringWhereAllowed: through a
  // ring of the thread's own (see uring_opener.h) where the kernel allows
  // it, else as kPlain: open(2), read(2) and close(2).
  enum class Reads { kIoUringWhereAllowed, kPlain };

  // The service of one run: a sweep removes a temporary of a target's
  // pattern only when it is older than this and no writer holds its lock.
  explicit PosixFileService(Temporaries temporaries = Temporaries::kUnnamedWhereSupported,
                            Reads reads = Reads::kIoUringWhereAllowed);

  // The service of run for the directory open on directory_fd: every name,
  // the temporaries' and the lock's too, is looked up from it (openat,
  // fstatat, renameat, linkat, unlinkat). The descriptor is borrowed and
  // must stay open while the service is used.
  PosixFileService(const PosixFileService& run, int directory_fd);

  OpenedFile OpenForReading(const std::string& name) override;
  // A ring for a thread of kRingWorthFiles files or more: setting one up
  // costs about what its first hundred files save.
  static constexpr std::size_t kRingWorthFiles = 128;
  std::unique_ptr<FileOpener> OpenerForThread(std::size_t files) override;
  FileContents ReadWholeFile(const std::string& name) override;
  IdentifiedFile Identify(const std::string& name) override;
  Staging Stage(const std::string& target, std::string_view bytes, const std::string& mode_from) override;
  std::error_code Flush(StagedFile& file) override;
  std::error_code Commit(StagedFile& file) override;
  std::unique_ptr<SignalHold> HoldEndingSignals() override;
  // One pass per directory, however many targets share it; with
  // hidden_names, strays in the current directory are looked for among
  // those names alone: in a large directory, reading it again is what costs.
  void SweepStrays(std::span<const std::string> targets, const std::vector<std::string>* hidden_names) override;
  // flock on name, made with 0666 less the umask when missing; opened for
  // reading alone when it may not be written.
  LockTry TryLock(const std::string& name) override;

 private:
  Temporaries Temporaries_;
  Reads Reads_;
  timespec RunStart_{};
  int Root_;  // AT_FDCWD: the current directory
};

// kPlain when the environment variable kNoIoUringVariable is set to
// anything but "" or "0", else kIoUringWhereAllowed.
inline constexpr const char* kNoIoUringVariable = "KALDREX_NO_IO_URING";
PosixFileService::Reads ReadsFromEnvironment();

}  // namespace kaldrex
