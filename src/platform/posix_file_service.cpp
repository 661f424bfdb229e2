#include "platform/posix_file_service.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <span>
#include <new>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "platform/large_pages.h"
#include "platform/write_all.h"

namespace kaldrex {

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : Fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : Fd_(std::exchange(other.Fd_, -1)) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (Fd_ >= 0) ::close(Fd_);
  }
  int get() const { return Fd_; }
  // Closes now and reports the result (a close can report a delayed write error).
  int Close() {
    const int result = ::close(Fd_);
    Fd_ = -1;
    return result;
  }

 private:
  int Fd_;
};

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

// O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
// It stays set, so a FIFO or device read later cannot wait either; on a
// regular file it changes nothing.
int OpenRead(const std::string& name) {
  int fd;
  do fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// The signals that end a process and can be caught or held back. While a
// named temporary file exists they wait, so none of them can leave it behind;
// one that came meanwhile takes effect as soon as the file is renamed or gone.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF})
      sigaddset(&held, signal_number);
    pthread_sigmask(SIG_BLOCK, &held, &Previous_);
  }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
  ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &Previous_, nullptr); }

 private:
  sigset_t Previous_;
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

// A temporary file some earlier run left, found by a sweep of its directory.
struct StrayTemporary {
  std::size_t Base;  // which of the bases swept for
  std::string Path;
};

// The temporary files in directory of the pattern of any of bases that were
// last written before run_start. One pass over the directory, however many
// bases: in a large directory the pass is what costs.
std::vector<StrayTemporary> FindStrayTemporaries(const std::string& directory, std::span<const std::string> bases,
                                                 const timespec& run_start) {
  std::vector<StrayTemporary> strays;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return strays;
  const int dir_fd = ::dirfd(dir);
  while (const dirent* record = ::readdir(dir)) {
    if (record->d_name[0] != '.') continue;
    for (std::size_t base = 0; base < bases.size(); ++base) {
      if (!IsTemporaryName(record->d_name, bases[base])) continue;
      struct stat status {};
      if (::fstatat(dir_fd, record->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) break;
      if (S_ISREG(status.st_mode) && Before(status.st_mtim, run_start))
        strays.push_back({base, (std::filesystem::path(directory) / record->d_name).string()});
      break;
    }
  }
  ::closedir(dir);
  return strays;
}

// The same among names of a listing of directory, without reading it again.
std::vector<StrayTemporary> FindStrayTemporaries(const std::string& directory, std::span<const std::string> bases,
                                                 const std::vector<std::string>& names, const timespec& run_start) {
  std::vector<StrayTemporary> strays;
  for (const std::string& name : names) {
    for (std::size_t base = 0; base < bases.size(); ++base) {
      if (!IsTemporaryName(name, bases[base])) continue;
      const std::string path = (std::filesystem::path(directory) / name).string();
      struct stat status {};
      if (::fstatat(AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
          Before(status.st_mtim, run_start))
        strays.push_back({base, path});
      break;
    }
  }
  return strays;
}

// Removes the strays found for the bases replaced[base] tells. Best effort: a
// stray that cannot be removed (another user's, say) does no harm and is left.
void RemoveStrayTemporaries(const std::vector<StrayTemporary>& strays, const std::vector<bool>& replaced) {
  for (const StrayTemporary& stray : strays) {
    if (replaced[stray.Base]) (void)::unlink(stray.Path.c_str());
  }
}

// The permissions to give the new file: those of the file it replaces, when
// that is a regular file this process can read. One it cannot read keeps
// nothing: a copy of its mode would make the new file unreadable as well.
std::optional<mode_t> ModeToKeep(const std::string& name) {
  struct stat existing {};
  if (::stat(name.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode)) return std::nullopt;
  if (::faccessat(AT_FDCWD, name.c_str(), R_OK, AT_EACCESS) != 0) return std::nullopt;
  return existing.st_mode & 07777;
}

// The bytes and the mode, not yet on disk.
std::error_code WriteContents(int fd, std::string_view bytes, const std::optional<mode_t>& mode) {
  if (mode && ::fchmod(fd, *mode) != 0) return LastError();
  return WriteAll(fd, bytes);
}

std::error_code FillFile(int fd, std::string_view bytes, const std::optional<mode_t>& mode) {
  if (const std::error_code error = WriteContents(fd, bytes, mode)) return error;
  if (::fsync(fd) != 0) return LastError();
  return {};
}

// Gives the unnamed file open on fd the name path; fails with EEXIST when path
// exists. Linking by the descriptor itself needs a privilege; through /proc
// it needs none.
int LinkUnnamed(int fd, const std::string& path) {
  if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno == EEXIST) return -1;
  const std::string by_proc = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, by_proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
}

struct Paths {
  std::string Directory;  // "." for a bare name
  std::string Base;       // the file name without its directory
  std::string Target;
};

std::string TemporaryPath(const Paths& paths, std::random_device& random) {
  const std::uint64_t number = (std::uint64_t{random()} << 32) | random();
  return (std::filesystem::path(paths.Directory) / TemporaryName(paths.Base, number)).string();
}

struct Attempt {
  bool Done = false;  // false: this way is not open here, try a named temporary
  std::error_code Error;
};

int OpenUnnamed(const Paths& paths) { return ::open(paths.Directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); }

// Gives the complete unnamed file on fd the name paths.Target, over any file
// of that name.
Attempt NameUnnamedFile(int fd, const Paths& paths) {
  const HeldSignals held;  // a temporary name may exist from here to the rename
  // A file that is new takes its name at once.
  if (LinkUnnamed(fd, paths.Target) == 0) return {true, {}};
  if (errno != EEXIST) return {};
  std::random_device random;
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    const std::string temporary = TemporaryPath(paths, random);
    if (LinkUnnamed(fd, temporary) != 0) {
      if (errno == EEXIST) continue;
      return {};
    }
    if (::rename(temporary.c_str(), paths.Target.c_str()) != 0) {
      const std::error_code error = LastError();
      // Ours alone: when it cannot go either, the rename's failure is still the one to report.
      (void)::unlink(temporary.c_str());
      return {true, error};
    }
    // The data is on disk already (fsync before this): closing cannot lose any.
    return {true, {}};
  }
  return {true, std::make_error_code(std::errc::file_exists)};
}

Attempt ReplaceThroughUnnamedFile(const Paths& paths, std::string_view bytes, const std::optional<mode_t>& mode) {
  FileDescriptor fd(OpenUnnamed(paths));
  if (fd.get() < 0) return {};
  // A failed write is the answer: a named temporary file would fail the same way.
  if (const std::error_code error = FillFile(fd.get(), bytes, mode)) return {true, error};
  return NameUnnamedFile(fd.get(), paths);
}

std::error_code ReplaceThroughNamedFile(const Paths& paths, std::string_view bytes, const std::optional<mode_t>& mode) {
  const HeldSignals held;  // for as long as the temporary file has a name
  std::random_device random;
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    const std::string temporary = TemporaryPath(paths, random);
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
      if (errno == EEXIST) continue;
      return LastError();
    }
    std::error_code error = FillFile(fd.get(), bytes, mode);
    if (fd.Close() != 0 && !error) error = LastError();
    if (!error && ::rename(temporary.c_str(), paths.Target.c_str()) != 0) error = LastError();
    // Ours alone: when it cannot be removed there is nothing better to do
    // than to report the first failure.
    if (error) (void)::unlink(temporary.c_str());
    return error;
  }
  return std::make_error_code(std::errc::file_exists);
}

}  // namespace

PosixFileService::PosixFileService(Temporaries temporaries) : Temporaries_(temporaries) {
  // The clock the file system dates files by, so a file written after this
  // moment never looks older than it.
  ::clock_gettime(CLOCK_REALTIME_COARSE, &RunStart_);
}

OpenedFile PosixFileService::OpenForReading(const std::string& name) {
  const int fd = OpenRead(name);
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
  if (::stat(name.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
    contents.Error = MakeError(FileError::kNotRegularFile);
    return contents;
  }
  const int fd = OpenRead(name);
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
  try {
    // Room for the whole file at once (its size is only a hint): growing by
    // doubling would copy a large file over and over.
    if (status.st_size > 0) {
      contents.Bytes.reserve(static_cast<std::size_t>(status.st_size));
      PreferLargePages(contents.Bytes.data(), contents.Bytes.capacity());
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

namespace {

Paths PathsOf(const std::string& name) {
  const std::filesystem::path target(name);
  return {target.has_parent_path() ? target.parent_path().string() : std::string("."), target.filename().string(),
          name};
}

// A file of ReplaceFiles, written to an unnamed temporary and waiting for its name.
struct PendingFile {
  Paths Names;
  std::optional<mode_t> Mode;
  FileDescriptor File;
};

// The strays of the bases of files that share a directory, one sweep per
// directory; Base is the index into files.
std::vector<StrayTemporary> FindStrayTemporaries(const std::vector<PendingFile>& files,
                                                 const std::vector<std::string>* hidden_names, const timespec& run_start) {
  std::vector<StrayTemporary> strays;
  std::vector<bool> swept(files.size(), false);
  for (std::size_t first = 0; first < files.size(); ++first) {
    if (swept[first]) continue;
    std::vector<std::string> bases;
    std::vector<std::size_t> owners;
    for (std::size_t at = first; at < files.size(); ++at) {
      if (swept[at] || files[at].Names.Directory != files[first].Names.Directory) continue;
      swept[at] = true;
      bases.push_back(files[at].Names.Base);
      owners.push_back(at);
    }
    const std::string& directory = files[first].Names.Directory;
    // Only names with a dot in front can be temporary files.
    for (StrayTemporary& stray : hidden_names != nullptr && directory == "."
                                     ? FindStrayTemporaries(directory, bases, *hidden_names, run_start)
                                     : FindStrayTemporaries(directory, bases, run_start))
      strays.push_back({owners[stray.Base], std::move(stray.Path)});
  }
  return strays;
}

}  // namespace

std::error_code PosixFileService::ReplaceFile(const std::string& name, std::string_view bytes) {
  const Paths paths = PathsOf(name);
  const std::optional<mode_t> mode = ModeToKeep(name);
  Attempt attempt;
  if (Temporaries_ == Temporaries::kUnnamedWhereSupported) attempt = ReplaceThroughUnnamedFile(paths, bytes, mode);
  const std::error_code error = attempt.Done ? attempt.Error : ReplaceThroughNamedFile(paths, bytes, mode);
  if (!error) {
    const std::string bases[] = {paths.Base};
    RemoveStrayTemporaries(FindStrayTemporaries(paths.Directory, bases, RunStart_), {true});
  }
  return error;
}

std::error_code PosixFileService::ReplaceFiles(std::span<const FileReplacement> replacements,
                                               const std::vector<std::string>* hidden_names) {
  if (Temporaries_ != Temporaries::kUnnamedWhereSupported || replacements.size() < 2)
    return FileService::ReplaceFiles(replacements);
  // Every file is written first, its way to disk started and not waited for;
  // the sweep for strays reads the directory meanwhile, and each fsync below
  // then finds most of its work done. Unnamed files need no cleaning up: one
  // that is never named goes when it is closed.
  std::vector<PendingFile> pending;
  pending.reserve(replacements.size());
  std::error_code write_error;
  for (const FileReplacement& replacement : replacements) {
    Paths paths = PathsOf(replacement.Name);
    FileDescriptor fd(OpenUnnamed(paths));
    // No unnamed files here: one at a time, the way that works.
    if (fd.get() < 0) return FileService::ReplaceFiles(replacements);
    const std::optional<mode_t> mode = ModeToKeep(replacement.Name);
    write_error = WriteContents(fd.get(), replacement.Bytes(), mode);
    if (write_error) break;  // this one and the rest stay as they are
    // Only a head start for the fsync, which reports any failure itself.
    (void)::sync_file_range(fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
    pending.push_back({std::move(paths), mode, std::move(fd)});
  }
  const std::vector<StrayTemporary> strays = FindStrayTemporaries(pending, hidden_names, RunStart_);

  std::vector<bool> replaced(pending.size(), false);
  for (std::size_t at = 0; at < pending.size(); ++at) {
    PendingFile& file = pending[at];
    if (::fsync(file.File.get()) != 0) {
      write_error = LastError();
      break;
    }
    Attempt attempt = NameUnnamedFile(file.File.get(), file.Names);
    if (!attempt.Done) attempt.Error = ReplaceThroughNamedFile(file.Names, replacements[at].Bytes(), file.Mode);
    if (attempt.Error) {
      write_error = attempt.Error;
      break;
    }
    replaced[at] = true;
  }
  RemoveStrayTemporaries(strays, replaced);
  return write_error;
}

}  // namespace kaldrex
