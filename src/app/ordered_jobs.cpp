#include "app/ordered_jobs.h"

#include <algorithm>
#include <utility>

#include "platform/work_sharing.h"

namespace kaldrex {

void OrderedJobs::Run(Slot& slot) {
  try {
    slot.Job.Work();
  } catch (...) {
    slot.Failure = std::current_exception();
  }
}

void OrderedJobs::Serve() {
  std::unique_lock lock(Mutex_);
  for (;;) {
    if (Stopping_) return;
    const auto waiting = std::find_if(Slots_.begin(), Slots_.end(), [](const auto& slot) { return !slot->Started; });
    if (waiting == Slots_.end()) {
      WorkWaiting_.wait(lock);
      continue;
    }
    Slot& slot = **waiting;  // stays where it is: slots are removed only once done
    slot.Started = true;
    lock.unlock();
    Run(slot);
    lock.lock();
    slot.Done = true;
    // Only the calling thread waits for jobs to be done.
    Finished_.notify_one();
  }
}

bool OrderedJobs::DeliverDone(std::unique_lock<std::mutex>& lock) {
  bool delivered = false;
  while (!Slots_.empty() && Slots_.front()->Done) {
    std::unique_ptr<Slot> slot = std::move(Slots_.front());
    Slots_.pop_front();
    lock.unlock();
    if (slot->Failure) std::rethrow_exception(slot->Failure);
    slot->Job.Deliver();
    delivered = true;
    lock.lock();
  }
  return delivered;
}

void OrderedJobs::DeliverFront(std::unique_lock<std::mutex>& lock) {
  while (!DeliverDone(lock)) {
    // With nobody else to run jobs, the earliest job nobody has started is
    // run here; otherwise this thread goes on making jobs the sooner.
    const auto waiting = std::find_if(Slots_.begin(), Slots_.end(), [](const auto& slot) { return !slot->Started; });
    if (waiting == Slots_.end() || Servers_ > 0) {
      Finished_.wait(lock);
      continue;
    }
    Slot& slot = **waiting;
    slot.Started = true;
    lock.unlock();
    Run(slot);
    lock.lock();
    slot.Done = true;
  }
}

void OrderedJobs::Submit(OrderedJob job) {
  std::unique_lock lock(Mutex_);
  if (job.Alone) {
    while (!Slots_.empty()) DeliverFront(lock);
    lock.unlock();
    job.Work();
    job.Deliver();
    return;
  }
  auto slot = std::make_unique<Slot>();
  slot->Job = std::move(job);
  Slots_.push_back(std::move(slot));
  WorkWaiting_.notify_one();
  (void)DeliverDone(lock);  // whatever is done by now: nothing else to do meanwhile
  while (Slots_.size() >= Window_) DeliverFront(lock);
}

void OrderedJobs::Drain() {
  std::unique_lock lock(Mutex_);
  while (!Slots_.empty()) DeliverFront(lock);
}

void OrderedJobs::Stop() {
  std::unique_lock lock(Mutex_);
  Stopping_ = true;
  WorkWaiting_.notify_all();
  // A job still running may use what the caller is about to let go of
  // (making stopped by an exception): it ends first.
  Finished_.wait(lock, [&] {
    return std::none_of(Slots_.begin(), Slots_.end(), [](const auto& slot) { return slot->Started && !slot->Done; });
  });
}

void RunOrderedJobs(unsigned threads, std::size_t window, const std::function<void(OrderedJobs&)>& make) {
  OrderedJobs jobs(std::max<std::size_t>(window, 1));
  // threads run the jobs; the calling thread, which makes them and takes
  // their results, runs jobs only when no other thread could be had.
  const unsigned servers = threads > 1 ? threads : 0;
  const auto started = [&](unsigned running) { jobs.Servers_ = running - 1; };
  RunWorkers(
      servers + 1,
      [&](unsigned worker) {
        if (worker != 0) {
          jobs.Serve();
          return;
        }
        // However making or delivering ends, the other threads are let go.
        struct StopAtEnd {
          OrderedJobs& Jobs;
          ~StopAtEnd() { Jobs.Stop(); }
        } stop{jobs};
        make(jobs);
        jobs.Drain();
      },
      started);
}

}  // namespace kaldrex
