#pragma once
// Files as the program core sees them: read a worksheet as a stream of bytes,
// read a whole text file, and replace files atomically in steps fine enough
// that a caller decides what happens between them (see ReplaceFile below for
// the plain order). Names are relative to the current directory unless
// absolute.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kaldrex {

// What the first read of a worksheet asks for: its first label lies within
// these bytes in nearly every worksheet. Later reads ask for more.
inline constexpr std::size_t kFirstReadBytes = 4 * 1024;

struct ReadResult {
  std::size_t Count = 0;  // bytes read; 0 at the end of the file
  std::error_code Error;  // set when the read failed (Count is then 0)
};

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to size bytes into buffer.
  [[nodiscard]] virtual ReadResult Read(char* buffer, std::size_t size) = 0;
};

struct OpenedFile {
  std::unique_ptr<InputFile> File;  // null when Error is set
  std::error_code Error;
};

// Which file a name stood for, and as what: two identities differ when the
// file was replaced, or written to, in between.
struct FileIdentity {
  bool Exists = false;  // false: there was no file of that name (the rest is 0)
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::int64_t Size = 0;
  std::int64_t ModifiedSeconds = 0;
  std::int64_t ModifiedNanoseconds = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct IdentifiedFile {
  FileIdentity Identity;  // Exists is false when there is none (no Error then)
  std::error_code Error;  // the name could not be looked up
};

struct FileContents {
  std::string Bytes;
  std::error_code Error;    // set when the file could not be opened or read
  FileIdentity Identity{};  // of the file that was read, from its open descriptor
};

// A file's new bytes, written beside it and not yet under its name. Dropped
// without a Commit, it leaves the directory as it was.
class StagedFile {
 public:
  virtual ~StagedFile() = default;
};

struct Staging {
  std::unique_ptr<StagedFile> File;  // null when Error is set
  std::error_code Error;
};

// While one lives, the catchable signals that end a process wait; one that
// came meanwhile takes effect when it goes.
class SignalHold {
 public:
  virtual ~SignalHold() = default;
};

// An exclusive lock, held until the object goes.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

struct LockTry {
  std::unique_ptr<FileLock> Lock;  // null when Error is set
  // errc::resource_unavailable_try_again: someone else holds it. ENOLCK or
  // EOPNOTSUPP: the file system has no locks. Anything else: the lock file
  // could not be opened or made.
  std::error_code Error;
};

// A file to open that a listing saw as a regular file of ListedSize bytes.
struct ListedName {
  const std::string* Name = nullptr;
  std::int64_t ListedSize = 0;
};

// Opens files for reading one after another, for one thread: what a thread
// needs to open them cheaply (a ring of its own, say) lives as long as the
// opener does.
class FileOpener {
 public:
  virtual ~FileOpener() = default;
  // Opens name, which a listing saw as a regular file of listed_size bytes,
  // as FileService::OpenForReading does, but takes the listing's word for it
  // as far as it goes: never waiting on the file, it reads up to listed_size
  // bytes without asking what the file is, and asks only when more are
  // wanted or the bytes end before that. A FIFO, device or socket found
  // then is kNotRegularFile at that read; a regular file is read on. So a
  // file replaced after the listing by one that is not regular is read no
  // further than listed_size, and no read waits on it.
  [[nodiscard]] virtual OpenedFile Open(const std::string& name, std::int64_t listed_size) = 0;

  // How many files OpenTogether takes at a time to better effect than Open
  // one by one; 1 when none.
  virtual std::size_t Together() const { return 1; }
  // Opens each of names (at most Together() of them) as Open does, into
  // opened[i] for names[i]; this one calls Open for each in turn. One that
  // would hold a descriptor of the process's may be left unopened (neither
  // File nor Error set), for Open at its turn: a thread holds one such
  // descriptor at a time.
  virtual void OpenTogether(std::span<const ListedName> names, std::span<OpenedFile> opened);
};

// Failures of files that the system does not name itself.
enum class FileError {
  kNotRegularFile = 1,  // a FIFO, device, socket or directory where a file's contents were wanted
  kNoReaderOnPipe,      // a FIFO opened for writing that nothing reads from
};
std::error_code MakeError(FileError error);

class FileService {
 public:
  virtual ~FileService() = default;
  // Never waits on a FIFO or device: their reads fail or end at once.
  [[nodiscard]] virtual OpenedFile OpenForReading(const std::string& name) = 0;
  // A FileOpener for the calling thread, to be used on it alone, for about
  // files files (what it costs to set up pays only over many). This one
  // opens each file through OpenForReading.
  [[nodiscard]] virtual std::unique_ptr<FileOpener> OpenerForThread(std::size_t files);
  // The contents of a regular file; anything else is kNotRegularFile, found
  // without waiting on it.
  [[nodiscard]] virtual FileContents ReadWholeFile(const std::string& name) = 0;
  // What name stands for now (following a symbolic link, as reading does).
  [[nodiscard]] virtual IdentifiedFile Identify(const std::string& name) = 0;

  // Writes bytes to a new file beside target and starts their way to disk.
  // Its permissions are the 0777 bits of mode_from when that is a regular
  // file this process can read (not a symbolic link), and 0666 less the
  // umask otherwise.
  [[nodiscard]] virtual Staging Stage(const std::string& target, std::string_view bytes,
                                      const std::string& mode_from) = 0;
  // Waits until the staged bytes are on disk.
  [[nodiscard]] virtual std::error_code Flush(StagedFile& file) = 0;
  // Gives a staged (and flushed) file its target's name, over the file of
  // that name; on failure the target stays as it was.
  [[nodiscard]] virtual std::error_code Commit(StagedFile& file) = 0;
  // Holds the catchable ending signals back for the life of the result.
  [[nodiscard]] virtual std::unique_ptr<SignalHold> HoldEndingSignals() = 0;
  // Removes the temporary files that runs which ended too soon left beside
  // targets. Best effort: a file that cannot go does no harm. hidden_names,
  // when given, are the names beginning with a dot of a listing of the
  // current directory made since the service was made: the only places
  // such files in it can be.
  virtual void SweepStrays(std::span<const std::string> targets, const std::vector<std::string>* hidden_names) = 0;
  // Takes the exclusive lock of the file name (made when missing) without
  // waiting for it.
  [[nodiscard]] virtual LockTry TryLock(const std::string& name) = 0;
};

// A FileOpener that opens each file through files.OpenForReading.
[[nodiscard]] std::unique_ptr<FileOpener> OpenerThrough(FileService& files);

// Replaces the file name with bytes: stages it, flushes it, names it with
// the ending signals held, and sweeps strays. The previous file stays whole
// when this fails, and no temporary is left. The new file keeps name's
// permissions as Stage tells.
[[nodiscard]] std::error_code ReplaceFile(FileService& files, const std::string& name, std::string_view bytes);

}  // namespace kaldrex
