// kaldrex_floor read DIRECTORY [THREADS]
// kaldrex_floor list DIRECTORY [THREADS]
// kaldrex_floor uring DIRECTORY [THREADS]
//
// The least an update of DIRECTORY's catalogue can cost, as a child process of
// its own, to set the update's times against:
//   read  lists the worksheets (one readdir pass, an fstatat each), then opens,
//         reads whole and closes every one of them: what a complete update reads;
//   list  lists the worksheets the same way and reads the list file (and the
//         names file beside it, when there is one) whole: what an
//         incremental update with everything stored reads;
//   uring reads as much as read does of the worksheets (their first 4 KiB,
//         which is all of the generated ones), through io_uring, while the
//         directory is still being listed: one thread lists, the others
//         claim the names listed so far a batch at a time, fstatat each and
//         read the regular ones with one ring per thread, an open into a
//         fixed-file slot, a read of 4 KiB and a close linked for each
//         worksheet, a batch to a submission. The thread that lists joins
//         them once it is done. Built only where liburing is there.
// With THREADS above 1 (1 by default) the fstatat calls and the reads are
// spread over that many threads: each thread claims the next few worksheets
// from one atomic index, examines them and reads them, all in one go.
// Prints what it saw, so the driver can check it saw what the update saw.

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifdef KALDREX_FLOOR_URING
#include <liburing.h>
#endif

namespace {

constexpr std::size_t kClaimedAtOnce = 4;

bool IsWorksheetName(std::string_view name) {
  if (name.starts_with('.')) return false;
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && name.size() - dot == 4 && strncasecmp(name.data() + dot, ".wk1", 4) == 0;
}

[[noreturn]] void Fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "kaldrex_floor: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
  std::exit(1);
}

// The worksheet names of the current directory, in readdir order.
std::vector<std::string> ReadNames(DIR* dir) {
  std::vector<std::string> names;
  while (const dirent* record = ::readdir(dir))
    if (IsWorksheetName(record->d_name)) names.emplace_back(record->d_name);
  return names;
}

// Reads the file whole into buffer; returns the bytes read.
std::size_t ReadWhole(const char* name, std::size_t size_hint, std::vector<char>& buffer) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("cannot open", name);
  if (buffer.size() < size_hint + 1) buffer.resize(size_hint + 1);
  std::size_t total = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data() + total, buffer.size() - total);
    if (n < 0) Fail("cannot read", name);
    total += static_cast<std::size_t>(n);
    // A short read of the size the listing gave is the end: no extra read for it.
    if (n == 0 || total >= size_hint) break;
  }
  ::close(fd);
  return total;
}

struct Tally {
  std::size_t Worksheets = 0;  // regular files among the names
  std::size_t Bytes = 0;       // read from them
};

// Runs work on threads threads, this one among them once before_own has
// returned, and adds up the tallies they return. Each keeps its tally to
// itself until it is done, so none of them writes where another does.
template <typename Work, typename BeforeOwn>
Tally OnThreads(unsigned threads, const Work& work, const BeforeOwn& before_own) {
  std::vector<Tally> tallies(threads);
  {
    std::vector<std::jthread> others;
    for (unsigned worker = 1; worker < threads; ++worker)
      others.emplace_back([&tallies, &work, worker] { tallies[worker] = work(); });
    before_own();
    tallies[0] = work();
  }
  Tally total;
  for (const Tally& tally : tallies) {
    total.Worksheets += tally.Worksheets;
    total.Bytes += tally.Bytes;
  }
  return total;
}

// Examines (and with read set, reads) names[begin, end).
void Visit(int dir_fd, const std::vector<std::string>& names, std::size_t begin, std::size_t end, bool read,
           std::vector<char>& buffer, Tally& tally) {
  for (std::size_t at = begin; at < end; ++at) {
    struct stat status {};
    if (::fstatat(dir_fd, names[at].c_str(), &status, 0) != 0 || !S_ISREG(status.st_mode)) continue;
    ++tally.Worksheets;
    if (read) tally.Bytes += ReadWhole(names[at].c_str(), static_cast<std::size_t>(status.st_size), buffer);
  }
}

Tally VisitAll(int dir_fd, const std::vector<std::string>& names, bool read, unsigned threads) {
  if (threads <= 1) {
    std::vector<char> buffer;
    Tally tally;
    Visit(dir_fd, names, 0, names.size(), read, buffer, tally);
    return tally;
  }
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    std::vector<char> buffer;
    Tally tally;
    for (;;) {
      const std::size_t begin = next.fetch_add(kClaimedAtOnce, std::memory_order_relaxed);
      if (begin >= names.size()) break;
      Visit(dir_fd, names, begin, std::min(begin + kClaimedAtOnce, names.size()), read, buffer, tally);
    }
    return tally;
  };
  return OnThreads(threads, work, [] {});
}

#ifdef KALDREX_FLOOR_URING
constexpr unsigned kUringBatch = 8;
constexpr std::size_t kUringReadBytes = 4096;

// The names read so far, published to the readers a few at a time; the
// count's top bit is set once the listing is done.
struct Listing {
  static constexpr std::uint64_t kDone = std::uint64_t{1} << 63;
  std::vector<std::string> Names;  // room reserved up front: it never moves while read
  std::atomic<std::uint64_t> Published{0};

  void Publish(std::uint64_t value) {
    Published.store(value, std::memory_order_release);
    Published.notify_all();
  }
};

void ListInto(DIR* dir, Listing& listing) {
  while (const dirent* record = ::readdir(dir)) {
    if (!IsWorksheetName(record->d_name)) continue;
    if (listing.Names.size() == listing.Names.capacity()) Fail("more names than room for", ".");
    listing.Names.emplace_back(record->d_name);
    if (listing.Names.size() % 64 == 0) listing.Publish(listing.Names.size());
  }
  listing.Publish(listing.Names.size() | Listing::kDone);
}

class Ring {
 public:
  Ring() {
    io_uring_params params{};
    params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_COOP_TASKRUN;
    if (io_uring_queue_init_params(4 * kUringBatch, &Ring_, &params) != 0) {
      params = {};
      if (const int error = io_uring_queue_init_params(4 * kUringBatch, &Ring_, &params); error != 0) {
        errno = -error;
        Fail("cannot set up", "io_uring");
      }
    }
    if (const int error = io_uring_register_files_sparse(&Ring_, kUringBatch); error != 0) {
      errno = -error;
      Fail("cannot register", "fixed files");
    }
  }
  Ring(const Ring&) = delete;
  Ring& operator=(const Ring&) = delete;
  ~Ring() { io_uring_queue_exit(&Ring_); }

  // Opens, reads and closes names[at[0..count)] with one submission.
  void Read(const Listing& listing, const std::size_t* at, unsigned count, Tally& tally) {
    for (unsigned slot = 0; slot < count; ++slot) {
      io_uring_sqe* open = io_uring_get_sqe(&Ring_);
      io_uring_prep_openat_direct(open, AT_FDCWD, listing.Names[at[slot]].c_str(), O_RDONLY | O_NONBLOCK, 0, slot);
      open->flags |= IOSQE_IO_HARDLINK;
      open->user_data = slot;
      io_uring_sqe* read = io_uring_get_sqe(&Ring_);
      io_uring_prep_read(read, static_cast<int>(slot), Buffers_[slot], kUringReadBytes, 0);
      read->flags |= IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
      read->user_data = kUringBatch + slot;
      io_uring_sqe* close = io_uring_get_sqe(&Ring_);
      io_uring_prep_close_direct(close, slot);
      close->user_data = 2 * kUringBatch + slot;
    }
    const int submitted = io_uring_submit_and_wait(&Ring_, 3 * count);
    if (submitted < 0) {
      errno = -submitted;
      Fail("cannot submit", "io_uring");
    }
    for (unsigned done = 0; done < 3 * count; ++done) {
      io_uring_cqe* cqe = nullptr;
      if (const int error = io_uring_wait_cqe(&Ring_, &cqe); error != 0) {
        errno = -error;
        Fail("cannot wait for", "io_uring");
      }
      const std::uint64_t what = cqe->user_data;
      const int result = cqe->res;
      io_uring_cqe_seen(&Ring_, cqe);
      if (result < 0) {
        errno = -result;
        Fail(what < kUringBatch       ? "cannot open"
             : what < 2 * kUringBatch ? "cannot read"
                                      : "cannot close",
             listing.Names[at[what % kUringBatch]]);
      }
      if (what >= kUringBatch && what < 2 * kUringBatch) tally.Bytes += static_cast<std::size_t>(result);
    }
  }

 private:
  io_uring Ring_{};
  char Buffers_[kUringBatch][kUringReadBytes];
};

Tally ReadWhileListing(DIR* dir, unsigned threads) {
  Listing listing;
  struct stat status {};
  if (::fstat(::dirfd(dir), &status) != 0) Fail("cannot stat", ".");
  listing.Names.reserve(static_cast<std::size_t>(status.st_size / 16) + 1024);
  const int dir_fd = ::dirfd(dir);
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    const auto ring = std::make_unique<Ring>();
    Tally tally;
    for (;;) {
      const std::uint64_t known = listing.Published.load(std::memory_order_acquire);
      const auto published = static_cast<std::size_t>(known & ~Listing::kDone);
      std::size_t begin = next.load(std::memory_order_relaxed);
      if (begin >= published) {
        if ((known & Listing::kDone) != 0) break;
        listing.Published.wait(known, std::memory_order_acquire);
        continue;
      }
      const std::size_t end = std::min(begin + kUringBatch, published);
      if (!next.compare_exchange_weak(begin, end, std::memory_order_relaxed)) continue;
      std::size_t regular[kUringBatch];
      unsigned count = 0;
      for (std::size_t at = begin; at < end; ++at) {
        struct stat entry {};
        if (::fstatat(dir_fd, listing.Names[at].c_str(), &entry, 0) != 0 || !S_ISREG(entry.st_mode)) continue;
        ++tally.Worksheets;
        regular[count++] = at;
      }
      if (count > 0) ring->Read(listing, regular, count, tally);
    }
    return tally;
  };
  return OnThreads(threads, work, [&] { ListInto(dir, listing); });
}
#endif

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc >= 2 ? argv[1] : "";
  const bool known = argc >= 3 && argc <= 4 && (mode == "read" || mode == "list" || mode == "uring");
  const int threads = argc == 4 ? std::atoi(argv[3]) : 1;
  if (!known || threads < 1) {
    std::fprintf(stderr, "usage: %s read|list|uring DIRECTORY [THREADS]\n", argv[0]);
    return 2;
  }
  if (::chdir(argv[2]) != 0) Fail("cannot enter", argv[2]);
  DIR* dir = ::opendir(".");
  if (dir == nullptr) Fail("cannot list", ".");
  if (mode == "uring") {
#ifdef KALDREX_FLOOR_URING
    const Tally tally = ReadWhileListing(dir, static_cast<unsigned>(threads));
    ::closedir(dir);
    std::printf("%zu worksheets, %zu bytes read\n", tally.Worksheets, tally.Bytes);
    return 0;
#else
    std::fprintf(stderr, "kaldrex_floor: built without liburing\n");
    return 2;
#endif
  }
  const std::vector<std::string> names = ReadNames(dir);
  const bool read = mode == "read";
  Tally tally = VisitAll(::dirfd(dir), names, read, static_cast<unsigned>(threads));
  ::closedir(dir);
  if (!read) {
    struct stat status {};
    const std::string list_file = "List123.Txt";
    if (::stat(list_file.c_str(), &status) != 0) Fail("cannot stat", list_file);
    std::vector<char> buffer;
    tally.Bytes = ReadWhole(list_file.c_str(), static_cast<std::size_t>(status.st_size), buffer);
    const std::string names_file = ".List123.Names";
    if (::stat(names_file.c_str(), &status) == 0)
      tally.Bytes += ReadWhole(names_file.c_str(), static_cast<std::size_t>(status.st_size), buffer);
  }
  std::printf("%zu worksheets, %zu bytes read\n", tally.Worksheets, tally.Bytes);
  return 0;
}
