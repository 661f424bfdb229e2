#include "platform/posix_directory_service.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "platform/directory_size_hint.h"
#include "platform/large_pages.h"
#include "platform/local_days.h"
#include "platform/work_sharing.h"

namespace kaldrex {

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

// A directory removed while open reads as empty, like one that is: only its
// link count, down to none, tells the two apart. Asked only of an empty
// listing, so one more fstat is all it costs, and only there.
std::error_code RemovedIfGone(int dir_fd, const DirectoryListing& listing) {
  if (listing.Error || !listing.Entries.empty()) return listing.Error;
  struct stat status {};
  if (::fstat(dir_fd, &status) != 0) return LastError();
  if (status.st_nlink == 0) return std::make_error_code(std::errc::no_such_file_or_directory);
  return {};
}

class DirectoryStream {
 public:
  explicit DirectoryStream(DIR* dir) : Dir_(dir) {}
  DirectoryStream(const DirectoryStream&) = delete;
  DirectoryStream& operator=(const DirectoryStream&) = delete;
  ~DirectoryStream() {
    if (Dir_ != nullptr) ::closedir(Dir_);
  }
  DIR* get() const { return Dir_; }

 private:
  DIR* Dir_;
};

// Below this many entries per thread, starting the thread costs more than it
// saves. Entries are claimed this many at a time, and while the directory is
// being read, handed out this many at a time.
constexpr std::size_t kLeastPerThread = 256;
constexpr std::size_t kExaminedAtOnce = 64;
constexpr std::size_t kPublishedAtOnce = 256;

// Room for the entries by the directory's size (see directory_size_hint.h).
void ReserveForDirectory(int dir_fd, std::size_t most_reserved, std::vector<DirectoryEntry>& entries) {
  const std::size_t room = EntriesToReserve(dir_fd, most_reserved);
  if (room == 0) return;
  entries.reserve(room);
  PreferLargePages(entries.data(), entries.capacity() * sizeof(DirectoryEntry));
}

// What fstatat told of an entry besides what goes into it straight away.
// Left uninitialised until then: room is made for many more than are used.
struct Facts {
  std::int64_t ModifiedSeconds;  // since the epoch
  bool Missing;                  // gone since readdir, or a dangling link
};

void Examine(int dir_fd, DirectoryEntry& entry, Facts& facts) {
  struct stat status {};
  facts.Missing = ::fstatat(dir_fd, entry.Name.c_str(), &status, 0) != 0;
  if (facts.Missing) return;
  entry.Size = static_cast<std::int64_t>(status.st_size);
  entry.RegularFile = S_ISREG(status.st_mode);
  facts.ModifiedSeconds = status.st_mtim.tv_sec;
}

// Examines entries [first, last) on up to threads threads, each writing only
// the entries it claimed and their facts.
void ExamineRange(int dir_fd, DirectoryEntry* entries, Facts* facts, std::size_t first, std::size_t last,
                  unsigned threads, const CancelToken* cancel) {
  ParallelFor(last - first, kLeastPerThread, kExaminedAtOnce, threads, [&](std::size_t begin, std::size_t end) {
    for (std::size_t at = first + begin; at < first + end; ++at) {
      ThrowIfCancelled(cancel);
      Examine(dir_fd, entries[at], facts[at]);
    }
  });
}

// Dates the entries and drops the missing ones, the others keeping their
// order. On this thread alone: localtime_r takes a lock of the C library's
// own, and one calendar learns each day once rather than once a thread. The
// calendar has room for every day between the oldest and the newest.
void DateAndDropMissing(std::vector<DirectoryEntry>& entries, const Facts* facts,
                        std::vector<std::uint32_t>* positions) {
  std::time_t first = 0;
  std::time_t last = 0;
  bool any = false;
  for (std::size_t at = 0; at < entries.size(); ++at) {
    if (facts[at].Missing) continue;
    const auto seconds = static_cast<std::time_t>(facts[at].ModifiedSeconds);
    first = any ? std::min(first, seconds) : seconds;
    last = any ? std::max(last, seconds) : seconds;
    any = true;
  }
  LocalDays local_days(first, last, entries.size());
  std::size_t kept = 0;
  for (std::size_t at = 0; at < entries.size(); ++at) {
    if (facts[at].Missing) continue;
    if (kept != at) entries[kept] = std::move(entries[at]);
    entries[kept].Modified = local_days.DayOf(static_cast<std::time_t>(facts[at].ModifiedSeconds));
    if (positions != nullptr) positions->push_back(static_cast<std::uint32_t>(at));
    ++kept;
  }
  entries.resize(kept);
}

// Reads the next wanted name of dir into a new entry of entries; false at
// the end of the directory, or at a failure (then error is set).
bool ReadNextName(DIR* dir, const std::function<bool(std::string_view)>& wanted, std::vector<DirectoryEntry>& entries,
                  std::error_code& error, const CancelToken* cancel) {
  for (;;) {
    ThrowIfCancelled(cancel);
    errno = 0;
    const dirent* record = ::readdir(dir);
    if (record == nullptr) {
      if (errno != 0) error = LastError();
      return false;
    }
    const std::string_view name(record->d_name);
    if (name == "." || name == ".." || !wanted(name)) continue;
    entries.emplace_back().Name = name;
    return true;
  }
}

// Publishes what has been read and marks the end, however the reading ends,
// so no examining thread waits for names that will never come.
class PublishedAtEnd {
 public:
  PublishedAtEnd(StreamedWorkIndex& index, const std::vector<DirectoryEntry>& entries)
      : Index_(index), Entries_(entries) {}
  PublishedAtEnd(const PublishedAtEnd&) = delete;
  PublishedAtEnd& operator=(const PublishedAtEnd&) = delete;
  ~PublishedAtEnd() {
    Index_.Publish(Entries_.size());
    Index_.Finish();
  }

 private:
  StreamedWorkIndex& Index_;
  const std::vector<DirectoryEntry>& Entries_;
};

// Tells the visitor that a worker is done, however it leaves, while still on
// its thread.
class VisitorDone {
 public:
  VisitorDone(ListingVisitor* visitor, unsigned worker) : Visitor_(visitor), Worker_(worker) {}
  VisitorDone(const VisitorDone&) = delete;
  VisitorDone& operator=(const VisitorDone&) = delete;
  ~VisitorDone() {
    if (Visitor_ != nullptr) Visitor_->Done(Worker_);
  }

 private:
  ListingVisitor* Visitor_;
  unsigned Worker_;
};

// One readdir pass on the calling thread while the other threads examine the
// entries read so far. The entries go into the room reserved for them, which
// never moves while the others look at it; names beyond it are examined once
// the pass is over.
std::error_code ListWhileExamining(DIR* dir, const std::function<bool(std::string_view)>& wanted,
                                   std::vector<DirectoryEntry>& entries, unsigned threads, const CancelToken* cancel,
                                   ListingVisitor* visitor, std::vector<std::uint32_t>* positions) {
  const int dir_fd = ::dirfd(dir);
  const std::size_t room = entries.capacity();
  DirectoryEntry* const stored = entries.data();
  const std::unique_ptr<Facts[]> facts = std::make_unique_for_overwrite<Facts[]>(room);
  StreamedWorkIndex index(kExaminedAtOnce);
  std::vector<DirectoryEntry> beyond;
  std::error_code error;
  // The visitor is told of batches claimed while the directory is still
  // being read, so that the listing ends as soon after it as the examining
  // allows: what comes after it may then go on beside the visitor's work.
  std::atomic<bool> read_whole{false};
  // Each examines (and reads, for the visitor) on a file table of its own:
  // no shared lock, no shared count.
  RunWorkers(
      threads,
      [&](unsigned worker) {
        const VisitorDone done(visitor, worker);
        if (worker == 0) {
          const PublishedAtEnd published(index, entries);
          while (entries.size() < room && ReadNextName(dir, wanted, entries, error, cancel)) {
            if (entries.size() % kPublishedAtOnce == 0) index.Publish(entries.size());
          }
          if (entries.size() == room)
            while (ReadNextName(dir, wanted, beyond, error, cancel)) {
            }
          read_whole.store(true, std::memory_order_relaxed);
        }
        for (WorkIndex::Batch batch = index.Claim(); !batch.Empty(); batch = index.Claim()) {
          for (std::size_t at = batch.Begin; at < batch.End; ++at) {
            ThrowIfCancelled(cancel);
            Examine(dir_fd, stored[at], facts[at]);
          }
          if (visitor != nullptr && !read_whole.load(std::memory_order_relaxed))
            visitor->Examined(worker, {stored + batch.Begin, batch.End - batch.Begin}, batch.Begin);
        }
      },
      {}, WorkerFiles::kOwnCopy);
  if (beyond.empty()) {
    DateAndDropMissing(entries, facts.get(), positions);
    return error;
  }
  const std::size_t first_beyond = entries.size();
  std::move(beyond.begin(), beyond.end(), std::back_inserter(entries));
  std::vector<Facts> all_facts(facts.get(), facts.get() + first_beyond);
  all_facts.resize(entries.size());
  ExamineRange(dir_fd, entries.data(), all_facts.data(), first_beyond, entries.size(), threads, cancel);
  DateAndDropMissing(entries, all_facts.data(), positions);
  return error;
}

}  // namespace

PosixDirectoryService::PosixDirectoryService(unsigned threads, std::size_t most_reserved)
    : Threads_(threads), MostReserved_(most_reserved), Root_(AT_FDCWD) {}

PosixDirectoryService::PosixDirectoryService(int directory_fd, std::string path, unsigned threads,
                                             std::size_t most_reserved)
    : Threads_(threads), MostReserved_(most_reserved), Root_(directory_fd), Path_(std::move(path)) {}

CurrentPath PosixDirectoryService::CurrentDirectory() {
  if (Root_ != AT_FDCWD) {
    // A directory removed while it is open keeps its handle but no name.
    struct stat status {};
    if (::fstat(Root_, &status) != 0) return {{}, LastError()};
    if (status.st_nlink == 0) return {{}, std::make_error_code(std::errc::no_such_file_or_directory)};
    return {Path_, {}};
  }
  std::error_code error;
  std::filesystem::path path = std::filesystem::current_path(error);
  if (error) return {{}, error};
  return {path.string(), {}};
}

std::error_code PosixDirectoryService::ChangeDirectory(const std::string& path) {
  // The current directory is the whole process's; a rooted service keeps its root.
  if (Root_ != AT_FDCWD) return std::make_error_code(std::errc::operation_not_supported);
  if (::chdir(path.c_str()) != 0) return LastError();
  return {};
}

DirectoryListing PosixDirectoryService::ListDirectory(const std::string& path,
                                                      const std::function<bool(std::string_view)>& wanted,
                                                      const CancelToken* cancel, ListingVisitor* visitor) {
  DirectoryListing listing;
  std::vector<DirectoryEntry>& entries = listing.Entries;
  const int opened = ::openat(Root_, path.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
  if (opened < 0) {
    listing.Error = LastError();
    return listing;
  }
  DirectoryStream dir(::fdopendir(opened));
  if (dir.get() == nullptr) {
    listing.Error = LastError();
    (void)::close(opened);  // only read from: nothing to lose
    return listing;
  }
  const int dir_fd = ::dirfd(dir.get());
  ReserveForDirectory(dir_fd, MostReserved_, entries);
  // A directory too small to share out is read whole first.
  if (Threads_ > 1 && entries.capacity() >= 2 * kLeastPerThread) {
    if (visitor != nullptr) visitor->Prepare(entries.capacity(), Threads_);
    listing.Error = ListWhileExamining(dir.get(), wanted, entries, Threads_, cancel, visitor,
                                       visitor != nullptr ? &listing.Positions : nullptr);
    listing.Error = RemovedIfGone(dir_fd, listing);
    return listing;
  }
  while (ReadNextName(dir.get(), wanted, entries, listing.Error, cancel)) {
  }
  std::vector<Facts> facts(entries.size());
  ExamineRange(dir_fd, entries.data(), facts.data(), 0, entries.size(), Threads_, cancel);
  DateAndDropMissing(entries, facts.data(), nullptr);
  listing.Error = RemovedIfGone(dir_fd, listing);
  return listing;
}

}  // namespace kaldrex
