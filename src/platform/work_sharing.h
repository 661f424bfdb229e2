#pragma once
// A few threads sharing out the items of one job without a lock between them:
// each claims the next batch of item numbers from one atomic index, so batches
// are claimed in increasing order and every item is claimed exactly once.
// Results go into slots of their own (one per item, or one per worker), which
// the caller reads once every worker has ended.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace kaldrex {

class WorkIndex {
 public:
  struct Batch {
    std::size_t Begin = 0;
    std::size_t End = 0;  // Begin == End: nothing left
    bool Empty() const { return Begin == End; }
  };

  // Items 0 .. count - 1, handed out batch_size at a time (at least one).
  WorkIndex(std::size_t count, std::size_t batch_size);

  // The next batch of unclaimed items, or an empty one when every item has
  // been claimed or Stop was called.
  Batch Claim();

  // No batch is handed out after this; batches claimed before it stay claimed.
  void Stop() { Next_.store(Count_, std::memory_order_relaxed); }

 private:
  const std::size_t Count_;
  const std::size_t BatchSize_;
  std::atomic<std::size_t> Next_{0};
};

// A WorkIndex over items that become known a few at a time, as a listing is
// read: the producer publishes how many items exist so far, and Claim waits
// until there is an unclaimed one or the producer has finished. The data of
// the items published is visible to the thread that claims them.
class StreamedWorkIndex {
 public:
  explicit StreamedWorkIndex(std::size_t batch_size);

  // Items 0 .. count - 1 exist; count never goes down.
  void Publish(std::size_t count);
  // No more items will be published.
  void Finish();

  // The next batch of unclaimed published items, waiting for them when none
  // is free yet; empty once the producer has finished and all are claimed.
  WorkIndex::Batch Claim();

 private:
  // The count published, with kFinished set once the producer is done: one
  // word, so a waiting thread wakes for either news.
  static constexpr std::uint64_t kFinished = std::uint64_t{1} << 63;
  const std::size_t BatchSize_;
  std::atomic<std::uint64_t> Known_{0};
  std::atomic<std::size_t> Next_{0};
};

// A WorkIndex whose workers may give up part way. A worker that finds no
// room for an item (no file descriptor or memory to be had, which the other
// workers hold) hands the rest of its batch back and leaves; the workers
// still in claim those items again before any fresh ones, and with each one
// gone there is more to be had. Worker 0, the calling thread's, stays: it
// asks another worker to leave in its place and tries again once one has.
// The last worker in cannot leave: it tries once more, and what that gives
// is the item's outcome. Leaving takes a lock, once per worker; claiming
// fresh batches does not.
//
// A worker claims until Claim gives an empty batch, then calls Leave, and
// claims again when Leave refuses (a batch was handed back meanwhile).
// Workers other than 0 call LeaveIfAsked before each item.
class HandBackWorkIndex {
 public:
  // Items 0 .. count - 1, batch_size at a time, among up to workers workers,
  // all taken to be in until SetWorkers says otherwise.
  HandBackWorkIndex(std::size_t count, std::size_t batch_size, unsigned workers);

  // How many of the workers run after all (see RunWorkers' started), told
  // before worker 0 begins.
  void SetWorkers(unsigned running);

  // The lowest batch handed back if any, else the next fresh one (fresh ones
  // in increasing order); empty when neither is left.
  WorkIndex::Batch Claim();

  // No fresh batch is handed out after this; those handed back still are.
  void Stop() { Fresh_.Stop(); }

  enum class Shortfall {
    kLeft,      // rest was handed back: the caller ends
    kFewerNow,  // worker 0: one worker fewer is in now; it tries again
    kAlone,     // the last worker in: it tries once more, and that decides
  };
  // For worker, which found no room for the first item of rest, the items of
  // its batch not done yet. Worker 0 waits here until another one has left.
  Shortfall MakeRoom(unsigned worker, WorkIndex::Batch rest);

  // True when worker 0 asked for a worker to leave and the caller is the one:
  // rest, the items of its batch not done yet, has been handed back, and the
  // caller ends.
  bool LeaveIfAsked(WorkIndex::Batch rest);

  // Leaves once Claim gave an empty batch. False when a batch was handed back
  // since, which the caller has to claim first.
  bool Leave();

 private:
  // Hands rest back and takes the caller off; under Mutex_.
  void HandBackAndLeave(WorkIndex::Batch rest);

  WorkIndex Fresh_;
  std::mutex Mutex_;
  std::vector<WorkIndex::Batch> HandedBack_;  // room for one per worker: handing back never allocates
  unsigned Expected_;                         // as made, then as running; guarded by Mutex_
  // Changed under Mutex_ only; atomic so that worker 0 can wait for it to drop.
  std::atomic<unsigned> Workers_;
  // The lock decides; these only spare the lock when there is nothing to see.
  std::atomic<std::size_t> HandedBackCount_{0};
  std::atomic<bool> LeaveAsked_{false};
};

// The stack each worker thread of RunWorkers gets: room for what workers run
// (a worksheet read or an entry's examination, with an exception unwinding
// through it) many times over, yet far below the usual 8 MiB, so that threads
// fit a limited address space. The sanitizers' frames and shadow bookkeeping
// are several times larger, so their builds give more.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr std::size_t kWorkerStackBytes = std::size_t{4} << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr std::size_t kWorkerStackBytes = std::size_t{4} << 20;
#else
inline constexpr std::size_t kWorkerStackBytes = std::size_t{256} << 10;
#endif
#else
inline constexpr std::size_t kWorkerStackBytes = std::size_t{256} << 10;
#endif
// Unmapped below each worker's stack, larger than any frame a worker makes,
// so an overflow faults there instead of writing over other memory.
inline constexpr std::size_t kWorkerGuardBytes = std::size_t{64} << 10;

// Runs work(worker) for worker 0 .. threads - 1, worker 0 on the calling
// thread and each other one on a thread of its own (with a stack of
// kWorkerStackBytes), and returns once all have ended. When a thread cannot
// be started, the workers running do the job (worker 0 always runs), so work
// must take its items from a WorkIndex rather than count on its worker
// number; started, when given, is told how many run before worker 0 begins.
// Work is meant to keep its own failures as results; an exception it lets out
// anyway is rethrown here, on the calling thread, after every worker has
// ended (the first one caught wins).
//
// With files kOwnCopy each thread but the calling one takes a copy of the
// process's file table as it starts (unshare(CLONE_FILES); where that is
// refused it goes on with the shared one): its opens and closes then take
// no lock that all threads share. The copy holds what was open then, and
// only that: work that opens files on it must not be handed descriptors
// opened later, nor keep a descriptor it opened past its end.
enum class WorkerFiles { kShared, kOwnCopy };
void RunWorkers(unsigned threads, const std::function<void(unsigned worker)>& work,
                const std::function<void(unsigned running)>& started = {}, WorkerFiles files = WorkerFiles::kShared);

// Runs body(first, last) over ranges that together cover items 0 .. items - 1
// once each. With fewer than least_per_thread items for each of two threads,
// the calling thread does it all in one call; otherwise up to threads workers
// (one per least_per_thread items) share it, batch_size items a claim. Body
// writes only what belongs to its items, so the result is the same for any
// number of threads.
void ParallelFor(std::size_t items, std::size_t least_per_thread, std::size_t batch_size, unsigned threads,
                 const std::function<void(std::size_t first, std::size_t last)>& body);

}  // namespace kaldrex
