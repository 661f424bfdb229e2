#include "platform/work_sharing.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <exception>
#include <new>

namespace kaldrex {

WorkIndex::WorkIndex(std::size_t count, std::size_t batch_size)
    : Count_(count), BatchSize_(std::max<std::size_t>(batch_size, 1)) {}

WorkIndex::Batch WorkIndex::Claim() {
  // Relaxed is enough: the index only divides the items; what a worker writes
  // is published to the caller by the thread joins.
  const std::size_t begin = Next_.fetch_add(BatchSize_, std::memory_order_relaxed);
  if (begin >= Count_) return {};
  return {begin, std::min(begin + BatchSize_, Count_)};
}

StreamedWorkIndex::StreamedWorkIndex(std::size_t batch_size) : BatchSize_(std::max<std::size_t>(batch_size, 1)) {}

void StreamedWorkIndex::Publish(std::size_t count) {
  // Release: the items' data written before is seen by whoever claims them.
  Known_.store(count, std::memory_order_release);
  Known_.notify_all();
}

void StreamedWorkIndex::Finish() {
  Known_.fetch_or(kFinished, std::memory_order_release);
  Known_.notify_all();
}

WorkIndex::Batch StreamedWorkIndex::Claim() {
  for (;;) {
    const std::uint64_t known = Known_.load(std::memory_order_acquire);
    const auto count = static_cast<std::size_t>(known & ~kFinished);
    std::size_t begin = Next_.load(std::memory_order_relaxed);
    if (begin < count) {
      const std::size_t end = std::min(begin + BatchSize_, count);
      if (Next_.compare_exchange_weak(begin, end, std::memory_order_relaxed)) return {begin, end};
      continue;  // another thread took it first
    }
    if ((known & kFinished) != 0) return {};
    Known_.wait(known, std::memory_order_acquire);
  }
}

HandBackWorkIndex::HandBackWorkIndex(std::size_t count, std::size_t batch_size, unsigned workers)
    : Fresh_(count, batch_size), Expected_(workers), Workers_(workers) {
  HandedBack_.reserve(workers);
}

void HandBackWorkIndex::SetWorkers(unsigned running) {
  const std::lock_guard lock(Mutex_);
  // Some may have left already: only those that never started are taken off.
  if (running < Expected_) Workers_.fetch_sub(Expected_ - running);
  Expected_ = running;
  Workers_.notify_all();
}

WorkIndex::Batch HandBackWorkIndex::Claim() {
  if (HandedBackCount_.load(std::memory_order_relaxed) != 0) {
    const std::lock_guard lock(Mutex_);
    if (!HandedBack_.empty()) {
      const auto lowest = std::min_element(HandedBack_.begin(), HandedBack_.end(),
                                           [](const auto& a, const auto& b) { return a.Begin < b.Begin; });
      const WorkIndex::Batch batch = *lowest;
      *lowest = HandedBack_.back();
      HandedBack_.pop_back();
      HandedBackCount_.store(HandedBack_.size(), std::memory_order_relaxed);
      return batch;
    }
  }
  return Fresh_.Claim();
}

void HandBackWorkIndex::HandBackAndLeave(WorkIndex::Batch rest) {
  // Within the room reserved: each worker hands back once, as it leaves.
  if (!rest.Empty()) HandedBack_.push_back(rest);
  HandedBackCount_.store(HandedBack_.size(), std::memory_order_relaxed);
  Workers_.fetch_sub(1);
  Workers_.notify_all();
}

HandBackWorkIndex::Shortfall HandBackWorkIndex::MakeRoom(unsigned worker, WorkIndex::Batch rest) {
  std::unique_lock lock(Mutex_);
  const unsigned in = Workers_.load();
  if (in <= 1) return Shortfall::kAlone;
  if (worker != 0) {
    HandBackAndLeave(rest);
    return Shortfall::kLeft;
  }
  // Every other worker leaves in the end, asked or not: the wait is finite.
  LeaveAsked_.store(true, std::memory_order_relaxed);
  lock.unlock();
  for (unsigned now = in; now >= in; now = Workers_.load()) Workers_.wait(now);
  lock.lock();
  LeaveAsked_.store(false, std::memory_order_relaxed);  // whoever left, the ask is met
  return Shortfall::kFewerNow;
}

bool HandBackWorkIndex::LeaveIfAsked(WorkIndex::Batch rest) {
  if (!LeaveAsked_.load(std::memory_order_relaxed)) return false;
  const std::lock_guard lock(Mutex_);
  if (!LeaveAsked_.load(std::memory_order_relaxed) || Workers_.load() <= 1) return false;
  LeaveAsked_.store(false, std::memory_order_relaxed);
  HandBackAndLeave(rest);
  return true;
}

bool HandBackWorkIndex::Leave() {
  const std::lock_guard lock(Mutex_);
  if (!HandedBack_.empty()) return false;
  Workers_.fetch_sub(1);
  Workers_.notify_all();
  return true;
}

namespace {

// ThreadSanitizer takes a descriptor's number for the same file in every
// thread, so two threads' own tables reusing a number look like a race to
// it: its builds keep the one shared table.
#if defined(__SANITIZE_THREAD__)
constexpr bool kPrivateFileTables = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kPrivateFileTables = false;
#else
constexpr bool kPrivateFileTables = true;
#endif
#else
constexpr bool kPrivateFileTables = true;
#endif

// One worker thread: what it runs, and where an exception it lets out goes.
struct WorkerThread {
  const std::function<void(unsigned)>* Guarded = nullptr;
  unsigned Worker = 0;
  bool OwnFiles = false;
  pthread_t Thread{};
};

void* RunWorkerThread(void* argument) {
  const auto* thread = static_cast<const WorkerThread*>(argument);
  // A file table of the thread's own: every open and close of the process
  // otherwise takes the one lock of the table all threads share, and every
  // call given a descriptor (fstatat in the listed directory) counts a
  // reference on its file that all threads write. Where it is refused
  // (EPERM in some containers) the thread goes on with the shared one.
  // Its copy holds what was open when it started: the locks and temporary
  // files of the run are let go explicitly, so a copy keeps none of them.
  if (kPrivateFileTables && thread->OwnFiles) (void)::unshare(CLONE_FILES);
  (*thread->Guarded)(thread->Worker);  // lets nothing out
  return nullptr;
}

// Small stacks with a guard below; null (the usual attributes) where they
// cannot be set.
class WorkerAttributes {
 public:
  WorkerAttributes() {
    Made_ = ::pthread_attr_init(&Attributes_) == 0;
    if (Made_ && (::pthread_attr_setstacksize(&Attributes_, kWorkerStackBytes) != 0 ||
                  ::pthread_attr_setguardsize(&Attributes_, kWorkerGuardBytes) != 0)) {
      (void)::pthread_attr_destroy(&Attributes_);  // fails only for attributes never made
      Made_ = false;
    }
  }
  WorkerAttributes(const WorkerAttributes&) = delete;
  WorkerAttributes& operator=(const WorkerAttributes&) = delete;
  ~WorkerAttributes() {
    if (Made_) (void)::pthread_attr_destroy(&Attributes_);  // as above
  }
  const pthread_attr_t* get() const { return Made_ ? &Attributes_ : nullptr; }

 private:
  pthread_attr_t Attributes_{};
  bool Made_ = false;
};

// The threads started, joined when it goes, whatever way the caller leaves.
class StartedThreads {
 public:
  explicit StartedThreads(std::vector<WorkerThread>& threads) : Threads_(threads) {}
  StartedThreads(const StartedThreads&) = delete;
  StartedThreads& operator=(const StartedThreads&) = delete;
  ~StartedThreads() {
    for (WorkerThread& thread : Threads_)
      (void)::pthread_join(thread.Thread, nullptr);  // fails only for a thread not joinable, which these are
  }

 private:
  std::vector<WorkerThread>& Threads_;
};

}  // namespace

void RunWorkers(unsigned threads, const std::function<void(unsigned worker)>& work,
                const std::function<void(unsigned running)>& started, WorkerFiles files) {
  std::exception_ptr first_escape;
  std::mutex escape_mutex;  // taken only when a worker lets an exception out
  const std::function<void(unsigned)> guarded = [&](unsigned worker) {
    try {
      work(worker);
    } catch (...) {
      const std::lock_guard lock(escape_mutex);
      if (!first_escape) first_escape = std::current_exception();
    }
  };
  std::vector<WorkerThread> running;
  if (threads > 1) {
    try {
      running.reserve(threads - 1);  // never moves once threads look at it
    } catch (const std::bad_alloc&) {
      threads = 1;  // no room to keep track of threads: the calling one does it all
    }
  }
  {
    const StartedThreads joined(running);
    const WorkerAttributes attributes;
    for (unsigned worker = 1; worker < threads; ++worker) {
      WorkerThread& thread = running.emplace_back(WorkerThread{&guarded, worker, files == WorkerFiles::kOwnCopy});
      if (::pthread_create(&thread.Thread, attributes.get(), RunWorkerThread, &thread) != 0) {
        running.pop_back();
        break;  // no more threads to be had: those running share the work
      }
    }
    if (started) started(static_cast<unsigned>(running.size()) + 1);
    guarded(0);
  }
  if (first_escape) std::rethrow_exception(first_escape);
}

void ParallelFor(std::size_t items, std::size_t least_per_thread, std::size_t batch_size, unsigned threads,
                 const std::function<void(std::size_t first, std::size_t last)>& body) {
  const auto used =
      static_cast<unsigned>(std::min<std::size_t>(threads, items / std::max<std::size_t>(least_per_thread, 1)));
  if (used <= 1) {
    if (items != 0) body(0, items);
    return;
  }
  WorkIndex index(items, batch_size);
  RunWorkers(used, [&](unsigned) {
    for (WorkIndex::Batch batch = index.Claim(); !batch.Empty(); batch = index.Claim()) body(batch.Begin, batch.End);
  });
}

}  // namespace kaldrex
