#pragma once
// Jobs run side by side, their results taken in the order the jobs were
// made. The calling thread makes the jobs (walking a tree, say) and takes
// the results; other threads run the jobs. No more than a window of
// jobs is out at a time, so memory stays that of a window's results
// whatever the number of jobs. A job too large to share the machine runs
// alone, on the calling thread, once every job before it is done, with the
// other threads idle; it may use threads of its own meanwhile.
//
// When the other threads cannot be had, the calling thread runs the jobs
// itself as it waits for their results: the outcome is the same, in the
// same order.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace kaldrex {

struct OrderedJob {
  // Runs on any thread; keeps its results for Deliver. An exception it lets
  // out is thrown again from Submit or RunOrderedJobs, in its order.
  std::function<void()> Work;
  // Runs on the calling thread once Work is done and every job before it
  // was delivered.
  std::function<void()> Deliver;
  bool Alone = false;  // run with nothing else running
};

class OrderedJobs {
 public:
  // Adds a job, and delivers what is done, in order; waits (running jobs
  // itself when it can) while the window is full.
  void Submit(OrderedJob job);

 private:
  friend void RunOrderedJobs(unsigned, std::size_t, const std::function<void(OrderedJobs&)>&);

  struct Slot {
    OrderedJob Job;
    bool Started = false;
    bool Done = false;
    std::exception_ptr Failure;
  };

  explicit OrderedJobs(std::size_t window) : Window_(window) {}
  // Worker side: runs jobs until Stop.
  void Serve();
  // Runs the job of slot (taken under lock), and marks it done.
  void Run(Slot& slot);
  // Delivers the jobs at the front that are done; true when it delivered any.
  bool DeliverDone(std::unique_lock<std::mutex>& lock);
  // Delivers the front job, running it here when nobody has started it, or
  // waiting for it.
  void DeliverFront(std::unique_lock<std::mutex>& lock);
  // Delivers every job out.
  void Drain();
  // Lets the other threads go, once the jobs they are running are done;
  // jobs not started are never run.
  void Stop();

  const std::size_t Window_;
  unsigned Servers_ = 0;  // the other threads running jobs; set before the first job is made
  std::mutex Mutex_;
  std::condition_variable WorkWaiting_;      // a job was submitted, or the end came: for the other threads
  std::condition_variable Finished_;         // a job is done: for the calling thread
  std::deque<std::unique_ptr<Slot>> Slots_;  // out, in order; the front is delivered next
  bool Stopping_ = false;
};

// Runs make(jobs) on the calling thread with threads other threads running
// what it submits (none for threads 1: the calling thread runs them), at
// most window jobs out at a time; returns once every job submitted has been
// delivered.
void RunOrderedJobs(unsigned threads, std::size_t window, const std::function<void(OrderedJobs&)>& make);

}  // namespace kaldrex
