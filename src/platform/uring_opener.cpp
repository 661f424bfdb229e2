#include "platform/uring_opener.h"

#ifdef KALDREX_HAVE_LIBURING

#include <fcntl.h>
#include <liburing.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/listed_file.h"
#include "platform/open_for_reading.h"

namespace kaldrex {

namespace {

// One file at a time: its open, read and close are the only entries in flight.
constexpr unsigned kRingEntries = 4;
constexpr unsigned kSlot = 0;

// Reads in a row that would have waited for the disk before the opener
// gives the ring up.
constexpr unsigned kWouldWaitToGoPlain = 16;

enum Step : std::uint64_t { kOpen, kRead, kClose, kSteps };

std::error_code ErrorOf(int negative_errno) { return {-negative_errno, std::generic_category()}; }

class Ring {
 public:
  // The ring, its one fixed-file slot, and a trial open and close; false
  // when any of it fails (the ring is then gone again).
  bool SetUp() {
    io_uring_params params{};
    // Only this thread submits, and it waits for every completion it asks
    // for: the kernel may spare the interrupts. Older kernels refuse the
    // flags; then without them.
    params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_COOP_TASKRUN;
    if (io_uring_queue_init_params(kRingEntries, &Ring_, &params) != 0) {
      params = {};
      if (io_uring_queue_init_params(kRingEntries, &Ring_, &params) != 0) return false;
    }
    Made_ = true;
    if (!HasOperations() || io_uring_register_files_sparse(&Ring_, 1) != 0 || !TrialOpen()) {
      TearDown();
      return false;
    }
    return true;
  }

  Ring() = default;
  Ring(const Ring&) = delete;
  Ring& operator=(const Ring&) = delete;
  ~Ring() { TearDown(); }

  void TearDown() {
    if (Made_) io_uring_queue_exit(&Ring_);
    Made_ = false;
  }

  // Opens name into the slot, reads up to count bytes of it into head and
  // closes it, as one submission; results[step] is each step's outcome.
  // False when the submission itself failed: nothing of it ran, and the
  // ring is not to be used again.
  bool OpenReadClose(int root, const char* name, char* head, unsigned count, int (&results)[kSteps]) {
    io_uring_sqe* open = io_uring_get_sqe(&Ring_);
    io_uring_sqe* read = io_uring_get_sqe(&Ring_);
    io_uring_sqe* close = io_uring_get_sqe(&Ring_);
    if (open == nullptr || read == nullptr || close == nullptr) return false;  // never: the ring is empty here
    // Direct descriptors are never inherited, so O_CLOEXEC has no place (and is refused).
    io_uring_prep_openat_direct(open, root, name, kReadOpenFlags, 0, kSlot);
    open->flags |= IOSQE_IO_HARDLINK;  // the read and close follow whatever the open gave
    open->user_data = kOpen;
    io_uring_prep_read(read, kSlot, head, count, 0);
    // A ring waits on a FIFO or socket for data, O_NONBLOCK or not: only
    // RWF_NOWAIT makes the read end at once. A regular file whose pages are
    // not cached ends so too, its reading started; it is then read the
    // plain way (see ListedFile).
    read->rw_flags = RWF_NOWAIT;
    read->flags |= IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
    read->user_data = kRead;
    io_uring_prep_close_direct(close, kSlot);
    close->user_data = kClose;
    return Complete(results);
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

  // Opens "/" into the slot and closes it: a kernel that has the operations
  // but not their fixed-file forms fails here, not on a worksheet.
  bool TrialOpen() {
    io_uring_sqe* open = io_uring_get_sqe(&Ring_);
    io_uring_sqe* read = io_uring_get_sqe(&Ring_);
    io_uring_sqe* close = io_uring_get_sqe(&Ring_);
    if (open == nullptr || read == nullptr || close == nullptr) return false;
    io_uring_prep_openat_direct(open, AT_FDCWD, "/", O_RDONLY | O_DIRECTORY, 0, kSlot);
    open->flags |= IOSQE_IO_HARDLINK;
    open->user_data = kOpen;
    io_uring_prep_nop(read);
    read->flags |= IOSQE_IO_HARDLINK;
    read->user_data = kRead;
    io_uring_prep_close_direct(close, kSlot);
    close->user_data = kClose;
    int results[kSteps];
    return Complete(results) && results[kOpen] == 0 && results[kRead] == 0 && results[kClose] == 0;
  }

  // Submits the three steps prepared and reaps their completions.
  bool Complete(int (&results)[kSteps]) {
    int submitted;
    do submitted = io_uring_submit_and_wait(&Ring_, kSteps);
    while (submitted == -EINTR);
    if (submitted < 0) return false;
    if (submitted != static_cast<int>(kSteps)) {
      // Cut short: those submitted still complete, and are waited for, but
      // the ring is done with.
      Broken_ = true;
    }
    for (unsigned reaped = 0; reaped < static_cast<unsigned>(submitted);) {
      io_uring_cqe* cqe = nullptr;
      const int waited = io_uring_wait_cqe(&Ring_, &cqe);
      if (waited == -EINTR) continue;
      if (waited != 0) {
        Broken_ = true;
        return false;
      }
      if (cqe->user_data < kSteps) results[cqe->user_data] = cqe->res;
      io_uring_cqe_seen(&Ring_, cqe);
      ++reaped;
    }
    return !Broken_;
  }

  io_uring Ring_{};
  bool Made_ = false;
  bool Broken_ = false;
};

class UringOpener : public FileOpener {
 public:
  bool SetUp() { return Ring_.SetUp(); }
  explicit UringOpener(int root) : Root_(root) {}
  UringOpener(const UringOpener&) = delete;
  UringOpener& operator=(const UringOpener&) = delete;
  ~UringOpener() override { Ring_.TearDown(); }  // before Abandoned_ goes

  OpenedFile Open(const std::string& name, std::int64_t listed_size) override {
    if (Plain_ || listed_size <= 0 || static_cast<std::uint64_t>(listed_size) > kFirstReadBytes)
      return OpenListedFile(Root_, name, listed_size);
    const auto count = static_cast<unsigned>(listed_size);
    auto file = std::make_unique<ListedFile>(FileDescriptor(-1), Root_, name, count);
    int results[kSteps] = {};
    if (!Ring_.OpenReadClose(Root_, name.c_str(), file->HeadRoom(), count, results)) {
      // The plain way from now on. A read that was submitted but never
      // seen to complete may still write the room it was given: that is
      // kept until the ring has gone.
      Plain_ = true;
      Abandoned_ = std::move(file);
      return OpenListedFile(Root_, name, listed_size);
    }
    if (results[kOpen] < 0) return {nullptr, ErrorOf(results[kOpen])};
    if (results[kRead] >= 0) {
      file->SetHead(static_cast<std::size_t>(results[kRead]));
      WouldWaitInARow_ = 0;
    } else if (results[kRead] == -EAGAIN && ++WouldWaitInARow_ >= kWouldWaitToGoPlain) {
      // Files whose pages are not in memory, one after another: the disk
      // sets the pace, and each read costs less the plain way.
      Plain_ = true;
    }
    // A failed close is not reported (and of a direct descriptor cannot lose data).
    return {std::move(file), {}};
  }

 private:
  int Root_;
  Ring Ring_;
  bool Plain_ = false;  // reads the plain way from now on
  unsigned WouldWaitInARow_ = 0;
  std::unique_ptr<ListedFile> Abandoned_;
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
