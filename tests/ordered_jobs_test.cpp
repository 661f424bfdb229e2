// Jobs run side by side and delivered in the order they were made, a job
// that runs alone with nothing else running, a failure thrown at its turn.

#include "app/ordered_jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kaldrex {
namespace {

TEST(OrderedJobs, DeliversInOrderWithAloneJobsRunningByThemselves) {
  for (const unsigned threads : {1u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    // No lock guards this vector: deliveries must come one at a time, whichever thread ran the
    // job.
    std::vector<int> delivered;
    std::atomic<int> running{0};
    std::atomic<bool> alone_had_company{false};
    std::atomic<int> most_at_once{0};
    RunOrderedJobs(threads, 4, [&](OrderedJobs& jobs) {
      for (int job = 0; job < 60; ++job) {
        // Jobs 5, 18, 31, 44 and 57 run alone; at its start such a job must count just itself, so
        // now is 1.
        const bool alone = job % 13 == 5;
        jobs.Submit({[&, job, alone] {
                       const int now = running.fetch_add(1) + 1;
                       if (alone && now != 1) alone_had_company = true;
                       int most = most_at_once.load();
                       // A failed exchange loads the newer value into most, so the loop ends once
                       // the stored maximum is at least now.
                       while (now > most && !most_at_once.compare_exchange_weak(most, now)) {
                       }
                       // Later jobs often end first.
                       std::this_thread::sleep_for(std::chrono::microseconds(job % 7 == 0 ? 3000 : 100));
                       running.fetch_sub(1);
                     },
                     [&, job] { delivered.push_back(job); }, alone});
      }
    });
    std::vector<int> expected(60);
    for (int job = 0; job < 60; ++job) expected[job] = job;
    EXPECT_EQ(delivered, expected);
    EXPECT_FALSE(alone_had_company);
    EXPECT_LE(most_at_once, 4) << "never more out than the window";
    // A single thread cannot run two jobs at once, so overlap is asked for from two threads up.
    if (threads > 1) {
      EXPECT_GT(most_at_once, 1) << "side by side";
    }
  }
}

// With a window of 3, jobs after 6 may already have run on other threads when it throws. Their
// deliveries must still not be called: the exception leaves RunOrderedJobs at the turn of job 6,
// once 0 to 5 are delivered, with one thread as with four.
TEST(OrderedJobs, AFailureIsThrownAtItsTurnAndNothingAfterItIsDelivered) {
  for (const unsigned threads : {1u, 4u}) {
    std::vector<int> delivered;
    EXPECT_THROW(RunOrderedJobs(threads, 3,
                                [&](OrderedJobs& jobs) {
                                  for (int job = 0; job < 20; ++job) {
                                    jobs.Submit({[job] {
                                                   if (job == 6) throw std::runtime_error("job 6");
                                                 },
                                                 [&, job] { delivered.push_back(job); }, false});
                                  }
                                }),
                 std::runtime_error);
    EXPECT_EQ(delivered, (std::vector<int>{0, 1, 2, 3, 4, 5})) << threads << " threads";
  }
}

}  // namespace
}  // namespace kaldrex
