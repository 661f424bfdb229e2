#include "platform/posix_file_service.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_descriptor.h"
#include "platform/large_pages.h"
#include "platform/listed_file.h"
#include "platform/open_for_reading.h"
#include "platform/uring_opener.h"
#include "platform/write_all.h"

namespace kaldrex {

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

class PosixInputFile : public InputFile {
 public:
  explicit PosixInputFile(int fd) : Fd_(fd) {}
  ReadResult Read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t n = ::read(Fd_.get(), buffer, size);
      if (n >= 0) return {static_cast<std::size_t>(n), {}};
      if (errno != EINTR) return {0, LastError()};
    }
  }

 private:
  FileDescriptor Fd_;
};

FileIdentity IdentityOf(const struct stat& status) {
  return {true,
          static_cast<std::uint64_t>(status.st_dev),
          static_cast<std::uint64_t>(status.st_ino),
          static_cast<std::int64_t>(status.st_size),
          static_cast<std::int64_t>(status.st_mtim.tv_sec),
          static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

// Whether path still names the file open on fd (and not a link): a name can
// be renamed away and taken again while a descriptor of it is held.
bool StillNamed(int root, int fd, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::fstatat(root, path.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// flock, again when a signal cut it short.
int Flock(int fd, int operation) {
  int result;
  do result = ::flock(fd, operation);
  while (result != 0 && errno == EINTR);
  return result;
}

bool LocksUnsupported(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

// The signals that end a process and can be caught or held back.
class PosixSignalHold : public SignalHold {
 public:
  PosixSignalHold() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF})
      sigaddset(&held, signal_number);
    // Fails only for a bad argument, which these are not.
    (void)pthread_sigmask(SIG_BLOCK, &held, &Previous_);
  }
  PosixSignalHold(const PosixSignalHold&) = delete;
  PosixSignalHold& operator=(const PosixSignalHold&) = delete;
  ~PosixSignalHold() override { (void)pthread_sigmask(SIG_SETMASK, &Previous_, nullptr); }

 private:
  sigset_t Previous_;
};

// Lets the lock on fd go. Closing fd would do it only once no other copy
// of the descriptor is left, and a worker thread's own file table may hold
// one (see work_sharing.cpp).
void Unlock(const FileDescriptor& fd) {
  // Fails only for a descriptor without a lock: nothing to let go then.
  if (fd.get() >= 0) (void)Flock(fd.get(), LOCK_UN);
}

class PosixFileLock : public FileLock {
 public:
  explicit PosixFileLock(FileDescriptor fd) : Fd_(std::move(fd)) {}
  PosixFileLock(const PosixFileLock&) = delete;
  PosixFileLock& operator=(const PosixFileLock&) = delete;
  ~PosixFileLock() override { Unlock(Fd_); }

 private:
  FileDescriptor Fd_;
};

constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kMostTemporaryDigits = 20;
constexpr int kTemporaryNameTries = 16;

// ".<base>.<number>.tmp": hidden, so never catalogued, and told apart from
// every other file by its exact shape.
std::string TemporaryName(std::string_view base, std::uint64_t number) {
  std::string name = ".";
  name.append(base).append(".").append(std::to_string(number)).append(kTemporarySuffix);
  return name;
}

bool IsTemporaryName(std::string_view name, std::string_view base) {
  if (!name.starts_with('.')) return false;
  name.remove_prefix(1);
  if (!name.starts_with(base)) return false;
  name.remove_prefix(base.size());
  if (!name.starts_with('.') || !name.ends_with(kTemporarySuffix)) return false;
  name = name.substr(1, name.size() - 1 - std::min(name.size() - 1, kTemporarySuffix.size()));
  if (name.empty() || name.size() > kMostTemporaryDigits) return false;
  return name.find_first_not_of("0123456789") == std::string_view::npos;
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

struct Paths {
  std::string Directory;  // "." for a bare name
  std::string Base;       // the file name without its directory
  std::string Target;
};

Paths PathsOf(const std::string& name) {
  const std::filesystem::path target(name);
  return {target.has_parent_path() ? target.parent_path().string() : std::string("."), target.filename().string(),
          name};
}

// The temporary files in directory of the pattern of any of bases that were
// last written before run_start: what a sweep may remove once it has their
// lock. One pass over the directory, however many bases: in a large
// directory the pass is what costs.
std::vector<std::string> FindStrayTemporaries(int root, const std::string& directory,
                                              std::span<const std::string> bases, const timespec& run_start) {
  std::vector<std::string> strays;
  const int opened = ::openat(root, directory.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
  if (opened < 0) return strays;
  DIR* dir = ::fdopendir(opened);
  if (dir == nullptr) {
    (void)::close(opened);  // only read from: nothing to lose
    return strays;
  }
  const int dir_fd = ::dirfd(dir);
  while (const dirent* record = ::readdir(dir)) {
    if (record->d_name[0] != '.') continue;
    for (const std::string& base : bases) {
      if (!IsTemporaryName(record->d_name, base)) continue;
      struct stat status {};
      if (::fstatat(dir_fd, record->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
          Before(status.st_mtim, run_start))
        strays.push_back((std::filesystem::path(directory) / record->d_name).string());
      break;
    }
  }
  (void)::closedir(dir);  // a directory only read from: nothing to lose
  return strays;
}

// The same among names of a listing of directory, without reading it again.
std::vector<std::string> FindStrayTemporaries(int root, const std::string& directory,
                                              std::span<const std::string> bases, const std::vector<std::string>& names,
                                              const timespec& run_start) {
  std::vector<std::string> strays;
  for (const std::string& name : names) {
    for (const std::string& base : bases) {
      if (!IsTemporaryName(name, base)) continue;
      const std::string path = (std::filesystem::path(directory) / name).string();
      struct stat status {};
      if (::fstatat(root, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
          Before(status.st_mtim, run_start))
        strays.push_back(path);
      break;
    }
  }
  return strays;
}

// Removes a stray whose writer is gone: one whose lock can be had. A live
// writer holds its temporary's lock from before the file was complete to
// after it was renamed. Where the file system has no locks, age alone tells.
void RemoveIfAbandoned(int root, const std::string& path) {
  FileDescriptor fd(::openat(root, path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return;  // gone already, or not ours to open: left
  if (Flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && !LocksUnsupported(errno)) return;  // its writer is still at work
  // The name may have been renamed away and taken again meanwhile: remove it
  // only while it is still the file whose lock is held.
  if (!StillNamed(root, fd.get(), path)) return;
  // Best effort: a stray that cannot be removed (another user's, say) does no harm.
  (void)::unlinkat(root, path.c_str(), 0);
}

// The permissions to give the new file: the 0777 bits of the file it
// replaces, when that is a regular file this process can read. A symbolic
// link, something that is not a regular file, or one it cannot read keeps
// nothing: a copy of an unreadable file's mode would make the new file
// unreadable as well, and set-id bits have no place on a list.
std::optional<mode_t> ModeToKeep(int root, const std::string& name) {
  struct stat existing {};
  if (::fstatat(root, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(existing.st_mode))
    return std::nullopt;
  if (::faccessat(root, name.c_str(), R_OK, AT_EACCESS) != 0) return std::nullopt;
  return existing.st_mode & 0777;
}

// Gives the unnamed file open on fd the name path; fails with EEXIST when path
// exists. Linking by the descriptor itself needs a privilege; through /proc
// it needs none.
int LinkUnnamed(int root, int fd, const std::string& path) {
  if (::linkat(fd, "", root, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno == EEXIST) return -1;
  const std::string by_proc = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, by_proc.c_str(), root, path.c_str(), AT_SYMLINK_FOLLOW);
}

std::string TemporaryPath(const Paths& paths, std::random_device& random) {
  const std::uint64_t number = (std::uint64_t{random()} << 32) | random();
  return (std::filesystem::path(paths.Directory) / TemporaryName(paths.Base, number)).string();
}

// A staged file: its descriptor (locked), and the temporary name it has, if
// any. Going without a commit, it takes that name with it. A file named from
// the start holds the ending signals for as long as it lives, so none of
// them can leave its name behind.
class PosixStagedFile : public StagedFile {
 public:
  PosixStagedFile(int root, Paths paths, std::unique_ptr<PosixSignalHold> held, FileDescriptor fd,
                  std::string temporary)
      : Held(std::move(held)),
        Root(root),
        Names(std::move(paths)),
        Fd(std::move(fd)),
        Temporary(std::move(temporary)) {}
  PosixStagedFile(const PosixStagedFile&) = delete;
  PosixStagedFile& operator=(const PosixStagedFile&) = delete;
  ~PosixStagedFile() override {
    // Ours alone, and still locked: nothing better to do when it cannot go.
    if (!Temporary.empty()) (void)::unlinkat(Root, Temporary.c_str(), 0);
    Unlock(Fd);
  }

  std::unique_ptr<PosixSignalHold> Held;  // let go last, once the name is gone
  int Root;                               // the directory names are relative to
  Paths Names;
  FileDescriptor Fd;      // closed after the name goes: the lock lasts as long as it
  std::string Temporary;  // empty: no name yet, or named as the target
};

// A new hidden temporary beside the target, locked before anything is in
// it. A sweep that came between the create and the lock may have taken it:
// then the name is no longer this file, and another is tried.
std::error_code MakeNamedTemporary(int root, const Paths& paths, FileDescriptor& fd, std::string& temporary) {
  std::random_device random;
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    std::string path = TemporaryPath(paths, random);
    FileDescriptor made(::openat(root, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (made.get() < 0) {
      if (errno == EEXIST) continue;
      return LastError();
    }
    if (Flock(made.get(), LOCK_EX | LOCK_NB) != 0 && !LocksUnsupported(errno)) {
      if (errno == EWOULDBLOCK) continue;  // a sweep has it, and removes it
      const std::error_code error = LastError();
      (void)::unlinkat(root, path.c_str(), 0);  // ours alone; the lock's failure is the one to report
      return error;
    }
    if (!StillNamed(root, made.get(), path)) continue;
    fd = std::move(made);
    temporary = std::move(path);
    return {};
  }
  return std::make_error_code(std::errc::file_exists);
}

PosixStagedFile& Posix(StagedFile& file) { return static_cast<PosixStagedFile&>(file); }

}  // namespace

PosixFileService::PosixFileService(Temporaries temporaries, Reads reads)
    : Temporaries_(temporaries), Reads_(reads), Root_(AT_FDCWD) {
  // The clock the file system dates files by, so a file written after this
  // moment never looks older than it.
  // (It cannot fail for this clock; RunStart_ stays 0 if it did, and no file is older.)
  (void)::clock_gettime(CLOCK_REALTIME_COARSE, &RunStart_);
}

PosixFileService::PosixFileService(const PosixFileService& run, int directory_fd)
    : Temporaries_(run.Temporaries_), Reads_(run.Reads_), RunStart_(run.RunStart_), Root_(directory_fd) {}

std::unique_ptr<FileOpener> PosixFileService::OpenerForThread(std::size_t files) {
  if (Reads_ == Reads::kIoUringWhereAllowed && files >= kRingWorthFiles) {
    if (std::unique_ptr<FileOpener> ring = MakeUringOpener(Root_)) return ring;
  }
  return MakePlainOpener(Root_);
}

OpenedFile PosixFileService::OpenForReading(const std::string& name) {
  const int fd = OpenNonBlocking(Root_, name);
  if (fd < 0) return {nullptr, LastError()};
  auto file = std::make_unique<PosixInputFile>(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0) return {nullptr, LastError()};
  // A directory is left to fail at its first read, as a file cut short would;
  // a FIFO, device or socket is no worksheet (a device could be read forever).
  if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) return {nullptr, MakeError(FileError::kNotRegularFile)};
  return {std::move(file), {}};
}

FileContents PosixFileService::ReadWholeFile(const std::string& name) {
  FileContents contents;
  // A device is not even opened (opening one can act on it); the check after
  // the open is the one that counts.
  struct stat named {};
  if (::fstatat(Root_, name.c_str(), &named, 0) == 0 && !S_ISREG(named.st_mode)) {
    contents.Error = MakeError(FileError::kNotRegularFile);
    return contents;
  }
  const int fd = OpenNonBlocking(Root_, name);
  if (fd < 0) {
    contents.Error = LastError();
    return contents;
  }
  PosixInputFile file(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    contents.Error = LastError();
    return contents;
  }
  if (!S_ISREG(status.st_mode)) {
    contents.Error = MakeError(FileError::kNotRegularFile);
    return contents;
  }
  contents.Identity = IdentityOf(status);
  try {
    // Room for the whole file at once (its size is only a hint): growing by
    // doubling would copy a large file over and over.
    if (status.st_size > 0) {
      contents.Bytes.reserve(static_cast<std::size_t>(status.st_size));
      PreferLargePages(contents.Bytes.data(), contents.Bytes.capacity());
      PrefaultPages(contents.Bytes.data(), contents.Bytes.capacity());
    }
    std::array<char, 64 * 1024> buffer;
    for (;;) {
      const ReadResult read = file.Read(buffer.data(), buffer.size());
      contents.Error = read.Error;
      if (read.Error || read.Count == 0) break;
      contents.Bytes.append(buffer.data(), read.Count);
    }
  } catch (const std::bad_alloc&) {
    contents.Error = std::make_error_code(std::errc::not_enough_memory);
  }
  if (contents.Error) std::string().swap(contents.Bytes);
  return contents;
}

IdentifiedFile PosixFileService::Identify(const std::string& name) {
  struct stat status {};
  if (::fstatat(Root_, name.c_str(), &status, 0) == 0) return {IdentityOf(status), {}};
  if (errno == ENOENT) return {};
  return {{}, LastError()};
}

Staging PosixFileService::Stage(const std::string& target, std::string_view bytes, const std::string& mode_from) {
  Paths paths = PathsOf(target);
  const std::optional<mode_t> mode = ModeToKeep(Root_, mode_from);
  FileDescriptor fd(-1);
  std::string temporary;
  std::unique_ptr<PosixSignalHold> held;
  if (Temporaries_ == Temporaries::kUnnamedWhereSupported)
    fd = FileDescriptor(::openat(Root_, paths.Directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (fd.get() >= 0) {
    // Locked now, so the name Commit may give it on the way is locked too.
    if (Flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && !LocksUnsupported(errno)) return {nullptr, LastError()};
  } else {
    held = std::make_unique<PosixSignalHold>();
    if (const std::error_code error = MakeNamedTemporary(Root_, paths, fd, temporary)) return {nullptr, error};
  }
  auto staged =
      std::make_unique<PosixStagedFile>(Root_, std::move(paths), std::move(held), std::move(fd), std::move(temporary));
  const int out = staged->Fd.get();
  if (mode && ::fchmod(out, *mode) != 0) return {nullptr, LastError()};
  if (const std::error_code error = WriteAll(out, bytes)) return {nullptr, error};
  // Only a head start for the fsync, which reports any failure itself.
  (void)::sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
  return {std::move(staged), {}};
}

std::error_code PosixFileService::Flush(StagedFile& file) {
  if (::fsync(Posix(file).Fd.get()) != 0) return LastError();
  return {};
}

std::error_code PosixFileService::Commit(StagedFile& file) {
  PosixStagedFile& staged = Posix(file);
  const PosixSignalHold held;  // a temporary name may exist from here to the rename
  if (staged.Temporary.empty()) {
    // Unnamed: a file that is new takes its name at once; otherwise it gets a
    // temporary name first, to be renamed over the old file.
    if (LinkUnnamed(Root_, staged.Fd.get(), staged.Names.Target) == 0) return {};
    if (errno != EEXIST) return LastError();
    std::random_device random;
    for (int attempt = 0; attempt < kTemporaryNameTries && staged.Temporary.empty(); ++attempt) {
      std::string path = TemporaryPath(staged.Names, random);
      if (LinkUnnamed(Root_, staged.Fd.get(), path) == 0) {
        staged.Temporary = std::move(path);
      } else if (errno != EEXIST) {
        return LastError();
      }
    }
    if (staged.Temporary.empty()) return std::make_error_code(std::errc::file_exists);
  }
  if (::renameat(Root_, staged.Temporary.c_str(), Root_, staged.Names.Target.c_str()) != 0) return LastError();
  staged.Temporary.clear();
  return {};
}

std::unique_ptr<SignalHold> PosixFileService::HoldEndingSignals() { return std::make_unique<PosixSignalHold>(); }

void PosixFileService::SweepStrays(std::span<const std::string> targets, const std::vector<std::string>* hidden_names) {
  std::vector<Paths> all;
  for (const std::string& target : targets) all.push_back(PathsOf(target));
  std::vector<bool> swept(all.size(), false);
  for (std::size_t first = 0; first < all.size(); ++first) {
    if (swept[first]) continue;
    std::vector<std::string> bases;
    for (std::size_t at = first; at < all.size(); ++at) {
      if (swept[at] || all[at].Directory != all[first].Directory) continue;
      swept[at] = true;
      bases.push_back(all[at].Base);
    }
    const std::string& directory = all[first].Directory;
    for (const std::string& stray : hidden_names != nullptr && directory == "."
                                        ? FindStrayTemporaries(Root_, directory, bases, *hidden_names, RunStart_)
                                        : FindStrayTemporaries(Root_, directory, bases, RunStart_))
      RemoveIfAbandoned(Root_, stray);
  }
}

LockTry PosixFileService::TryLock(const std::string& name) {
  // Never follows a link elsewhere, never waits on a FIFO; one that may not
  // be written can still be locked through a descriptor for reading.
  constexpr int kFlags = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  FileDescriptor fd(::openat(Root_, name.c_str(), O_RDWR | kFlags, 0666));
  if (fd.get() < 0 && errno == EACCES) fd = FileDescriptor(::openat(Root_, name.c_str(), O_RDONLY | kFlags, 0666));
  if (fd.get() < 0) return {nullptr, LastError()};
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return {nullptr, LastError()};
  if (!S_ISREG(status.st_mode)) return {nullptr, MakeError(FileError::kNotRegularFile)};
  if (Flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return {nullptr, std::make_error_code(std::errc::resource_unavailable_try_again)};
    return {nullptr, LastError()};
  }
  return {std::make_unique<PosixFileLock>(std::move(fd)), {}};
}

PosixFileService::Reads ReadsFromEnvironment() {
  const char* const setting = std::getenv(kNoIoUringVariable);
  const bool forced_off = setting != nullptr && *setting != '\0' && std::string_view(setting) != "0";
  return forced_off ? PosixFileService::Reads::kPlain : PosixFileService::Reads::kIoUringWhereAllowed;
}

}  // namespace kaldrex
