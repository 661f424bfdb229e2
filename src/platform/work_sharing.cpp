#include "platform/work_sharing.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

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

std::size_t WorkIndex::Claimed() const { return std::min(Next_.load(std::memory_order_relaxed), Count_); }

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

void RunWorkers(unsigned threads, const std::function<void(unsigned worker)>& work) {
  std::exception_ptr first_escape;
  std::mutex escape_mutex;  // taken only when a worker lets an exception out
  const auto guarded = [&](unsigned worker) {
    try {
      work(worker);
    } catch (...) {
      const std::lock_guard lock(escape_mutex);
      if (!first_escape) first_escape = std::current_exception();
    }
  };
  std::vector<std::jthread> started;
  if (threads > 1) started.reserve(threads - 1);
  for (unsigned worker = 1; worker < threads; ++worker) {
    try {
      started.emplace_back(guarded, worker);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those running share the work
    }
  }
  guarded(0);
  started.clear();  // joins
  if (first_escape) std::rethrow_exception(first_escape);
}

}  // namespace kaldrex
