#include "platform/uring_opener.h"

#ifdef KALDREX_HAVE_LIBURING

#include <fcntl.h>
#include <liburing.h>
#include <linux/fs.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/listed_file.h"
#include "platform/open_for_reading.h"

namespace kaldrex {

namespace {

// Files opened in one submission: one system call for several files is
// what pays (one file a submission costs about what three plain calls do).
constexpr unsigned kTogether = 8;
constexpr unsigned kRingEntries = 4 * kTogether;

// Reads in a row that would have waited for the disk before the opener
// gives the ring up.
constexpr unsigned kWouldWaitToGoPlain = 16;

// The steps of one file, each completion's user_data: file * kSteps + step.
enum Step : unsigned { kOpen, kRead, kClose, kSteps };

// liburing maps a ring's memory by system calls of its own, which
// ThreadSanitizer does not see: to it, a ring made where another thread's
// ring was unmapped is that thread's memory still. Its builds are told that
// the unmapping comes before the mapping: each page of a ring is released
// before it goes and acquired once mapped again.
#if defined(__SANITIZE_THREAD__)
#define KALDREX_TELL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KALDREX_TELL_THREAD_SANITIZER 1
#endif
#endif
#ifdef KALDREX_TELL_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
constexpr std::uintptr_t kPage = 4096;
template <class Each>
void ForEachRingPage(const io_uring& ring, Each each) {
  const std::pair<const void*, std::size_t> ranges[] = {{ring.sq.ring_ptr, ring.sq.ring_sz},
                                                        {ring.cq.ring_ptr, ring.cq.ring_sz},
                                                        {ring.sq.sqes, ring.sq.ring_entries * sizeof(io_uring_sqe)}};
  for (const auto& [start, size] : ranges) {
    const auto first = reinterpret_cast<std::uintptr_t>(start) & ~(kPage - 1);
    for (std::uintptr_t page = first; page < reinterpret_cast<std::uintptr_t>(start) + size; page += kPage)
      each(reinterpret_cast<void*>(page));
  }
}
void MarkMapped(const io_uring& ring) { ForEachRingPage(ring, __tsan_acquire); }
void MarkUnmapping(const io_uring& ring) { ForEachRingPage(ring, __tsan_release); }
#else
void MarkMapped(const io_uring&) {}
void MarkUnmapping(const io_uring&) {}
#endif

std::error_code ErrorOf(int negative_errno) { return {-negative_errno, std::generic_category()}; }

// What one file's steps gave.
struct Results {
  int Of[kSteps] = {};
};

class Ring {
 public:
  Ring() = default;
  Ring(const Ring&) = delete;
  Ring& operator=(const Ring&) = delete;
  ~Ring() { TearDown(); }

  // The ring, its fixed-file slots, and a trial open and close; false when
  // any of it fails (the ring is then gone again).
  bool SetUp() {
    // Only this thread submits, and it waits for every completion it asks
    // for: the kernel may keep the completions' work until then, or at
    // least spare the interrupts. Older kernels refuse the flags, the first
    // ones first.
    constexpr unsigned kFlags[] = {IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN,
                                   IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_COOP_TASKRUN, 0};
    for (const unsigned flags : kFlags) {
      io_uring_params params{};
      params.flags = flags;
      if (io_uring_queue_init_params(kRingEntries, &Ring_, &params) == 0) {
        Made_ = true;
        MarkMapped(Ring_);
        break;
      }
    }
    if (!Made_) return false;
    if (!HasOperations() || io_uring_register_files_sparse(&Ring_, kTogether) != 0 || !TrialOpen()) {
      TearDown();
      return false;
    }
    return true;
  }

  void TearDown() {
    if (!Made_) return;
    MarkUnmapping(Ring_);
    io_uring_queue_exit(&Ring_);
    Made_ = false;
  }

  // For each file i of names, opens it into slot i, reads up to counts[i]
  // bytes of it into heads[i] without waiting, and closes it, all in one
  // submission. False when the submission itself failed or was cut short:
  // the ring is not to be used again, and what was submitted of it may
  // still write to the heads.
  bool OpenReadClose(int root, std::span<const ListedName> names, char* const* heads, const unsigned* counts,
                     std::span<Results> results) {
    for (unsigned file = 0; file < names.size(); ++file) {
      io_uring_sqe* const open = io_uring_get_sqe(&Ring_);
      io_uring_sqe* const read = io_uring_get_sqe(&Ring_);
      io_uring_sqe* const close = io_uring_get_sqe(&Ring_);
      if (open == nullptr || read == nullptr || close == nullptr) return false;  // never: the ring is empty here
      // Direct descriptors are never inherited, so O_CLOEXEC has no place
      // (and is refused).
      io_uring_prep_openat_direct(open, root, names[file].Name->c_str(), kReadOpenFlags, 0, file);
      open->flags |= IOSQE_IO_HARDLINK;  // the read and close follow whatever the open gave
      io_uring_sqe_set_data64(open, file * kSteps + kOpen);
      io_uring_prep_read(read, static_cast<int>(file), heads[file], counts[file], 0);
      // A ring waits on a FIFO or socket for data, O_NONBLOCK or not: only
      // RWF_NOWAIT makes the read end at once. A regular file whose pages
      // are not cached ends so too, its reading started; it is then read
      // the plain way (see ListedFile).
      read->rw_flags = RWF_NOWAIT;
      read->flags |= IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
      io_uring_sqe_set_data64(read, file * kSteps + kRead);
      io_uring_prep_close_direct(close, file);
      io_uring_sqe_set_data64(close, file * kSteps + kClose);
    }
    return Complete(static_cast<unsigned>(names.size()) * kSteps, results);
  }

 private:
  bool HasOperations() {
    io_uring_probe* const probe = io_uring_get_probe_ring(&Ring_);
    if (probe == nullptr) return false;
    const bool all = io_uring_opcode_supported(probe, IORING_OP_OPENAT) &&
                     io_uring_opcode_supported(probe, IORING_OP_READ) &&
                     io_uring_opcode_supported(probe, IORING_OP_CLOSE);
    io_uring_free_probe(probe);
    return all;
  }

  // Opens "/" into a slot and closes it: a kernel that has the operations
  // but not their fixed-file forms fails here, not on a worksheet.
  bool TrialOpen() {
    io_uring_sqe* const open = io_uring_get_sqe(&Ring_);
    io_uring_sqe* const nop = io_uring_get_sqe(&Ring_);
    io_uring_sqe* const close = io_uring_get_sqe(&Ring_);
    if (open == nullptr || nop == nullptr || close == nullptr) return false;
    io_uring_prep_openat_direct(open, AT_FDCWD, "/", O_RDONLY | O_DIRECTORY, 0, 0);
    open->flags |= IOSQE_IO_HARDLINK;
    io_uring_sqe_set_data64(open, kOpen);
    io_uring_prep_nop(nop);
    nop->flags |= IOSQE_IO_HARDLINK;
    io_uring_sqe_set_data64(nop, kRead);
    io_uring_prep_close_direct(close, 0);
    io_uring_sqe_set_data64(close, kClose);
    Results results[1];
    return Complete(kSteps, results) && results[0].Of[kOpen] == 0 && results[0].Of[kRead] == 0 &&
           results[0].Of[kClose] == 0;
  }

  // Submits the steps prepared and reaps their completions.
  bool Complete(unsigned steps, std::span<Results> results) {
    int submitted;
    do submitted = io_uring_submit_and_wait(&Ring_, steps);
    while (submitted == -EINTR);
    if (submitted < 0) return false;  // nothing of it was taken
    for (unsigned reaped = 0; reaped < static_cast<unsigned>(submitted);) {
      io_uring_cqe* cqe = nullptr;
      const int waited = io_uring_wait_cqe(&Ring_, &cqe);
      if (waited == -EINTR) continue;
      if (waited != 0) return false;
      const std::uint64_t what = io_uring_cqe_get_data64(cqe);
      if (what / kSteps < results.size()) results[what / kSteps].Of[what % kSteps] = cqe->res;
      io_uring_cqe_seen(&Ring_, cqe);
      ++reaped;
    }
    return submitted == static_cast<int>(steps);
  }

  io_uring Ring_{};
  bool Made_ = false;
};

class UringOpener : public FileOpener {
 public:
  explicit UringOpener(int root) : Root_(root) {}
  UringOpener(const UringOpener&) = delete;
  UringOpener& operator=(const UringOpener&) = delete;
  ~UringOpener() override { Ring_.TearDown(); }  // before Abandoned_ goes

  bool SetUp() { return Ring_.SetUp(); }

  std::size_t Together() const override { return Plain_ ? 1 : kTogether; }

  OpenedFile Open(const std::string& name, std::int64_t listed_size) override {
    const ListedName names[] = {{&name, listed_size}};
    OpenedFile opened[1];
    OpenTogether(names, opened);
    if (!opened[0].File && !opened[0].Error) return OpenListedFile(Root_, name, listed_size);
    return std::move(opened[0]);
  }

  void OpenTogether(std::span<const ListedName> names, std::span<OpenedFile> opened) override {
    // Those the ring reads whole at once: the listing saw them as neither
    // empty nor larger than a first read. The others are left to Open, at
    // their turn: they take a descriptor each.
    ListedName by_ring[kTogether];
    std::size_t ring_at[kTogether];
    unsigned count = 0;
    for (std::size_t at = 0; at < names.size() && at < opened.size(); ++at) {
      const std::int64_t size = names[at].ListedSize;
      if (Plain_ || count == kTogether || size <= 0 || static_cast<std::uint64_t>(size) > kFirstReadBytes) {
        opened[at] = {};
      } else {
        ring_at[count] = at;
        by_ring[count++] = names[at];
      }
    }
    if (count == 0) return;
    std::unique_ptr<ListedFile> files[kTogether];
    char* heads[kTogether];
    unsigned counts[kTogether];
    for (unsigned file = 0; file < count; ++file) {
      counts[file] = static_cast<unsigned>(by_ring[file].ListedSize);
      files[file] = std::make_unique<ListedFile>(FileDescriptor(-1), Root_, *by_ring[file].Name, counts[file]);
      heads[file] = files[file]->HeadRoom();
    }
    Results results[kTogether];
    if (!Ring_.OpenReadClose(Root_, {by_ring, count}, heads, counts, {results, count})) {
      // The plain way from now on. A read that was submitted but never
      // seen to complete may still write the room it was given: that is
      // kept until the ring has gone.
      Plain_ = true;
      for (unsigned file = 0; file < count; ++file) {
        Abandoned_.push_back(std::move(files[file]));
        opened[ring_at[file]] = {};
      }
      return;
    }
    for (unsigned file = 0; file < count; ++file) {
      const Results& result = results[file];
      OpenedFile& out = opened[ring_at[file]];
      // A failed close is not reported (and of a direct descriptor cannot lose data).
      if (result.Of[kOpen] < 0) {
        out = {nullptr, ErrorOf(result.Of[kOpen])};
        continue;
      }
      if (result.Of[kRead] >= 0) {
        files[file]->SetHead(static_cast<std::size_t>(result.Of[kRead]));
        WouldWaitInARow_ = 0;
      } else if (result.Of[kRead] == -EAGAIN && ++WouldWaitInARow_ >= kWouldWaitToGoPlain) {
        // Files whose pages are not in memory, one after another: the disk
        // sets the pace, and each read costs less the plain way.
        Plain_ = true;
      }
      out = {std::move(files[file]), {}};
    }
  }

 private:
  int Root_;
  Ring Ring_;
  bool Plain_ = false;  // reads the plain way from now on
  unsigned WouldWaitInARow_ = 0;
  std::vector<std::unique_ptr<ListedFile>> Abandoned_;
};

}  // namespace

std::unique_ptr<FileOpener> MakeUringOpener(int root) {
  auto opener = std::make_unique<UringOpener>(root);
  if (!opener->SetUp()) return nullptr;
  return opener;
}

}  // namespace kaldrex

#else

namespace kaldrex {

std::unique_ptr<FileOpener> MakeUringOpener(int) { return nullptr; }

}  // namespace kaldrex

#endif
