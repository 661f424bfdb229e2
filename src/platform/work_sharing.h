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

  // Items handed out so far.
  std::size_t Claimed() const;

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

// Runs work(worker) for worker 0 .. threads - 1, worker 0 on the calling
// thread and each other one on a thread of its own, and returns once all have
// ended. When a thread cannot be started, the workers running do the job
// (worker 0 always runs), so work must take its items from a WorkIndex rather
// than count on its worker number. Work is meant to keep its own failures as
// results; an exception it lets out anyway is rethrown here, on the calling
// thread, after every worker has ended (the first one caught wins).
void RunWorkers(unsigned threads, const std::function<void(unsigned worker)>& work);

}  // namespace kaldrex
