#include "platform/work_sharing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "platform/thread_count.h"

namespace kaldrex {
namespace {

TEST(WorkSharing, EveryItemIsClaimedOnceInIncreasingBatches) {
  constexpr std::size_t kItems = 10'007;
  std::vector<std::atomic<int>> claims(kItems);
  std::vector<std::size_t> last_begin(8, 0);
  std::vector<char> in_order(8, 1);  // not vector<bool>: each worker writes its own byte
  WorkIndex index(kItems, 3);
  RunWorkers(8, [&](unsigned worker) {
    for (WorkIndex::Batch batch = index.Claim(); !batch.Empty(); batch = index.Claim()) {
      if (batch.Begin < last_begin[worker] || batch.End - batch.Begin > 3) in_order[worker] = 0;
      last_begin[worker] = batch.Begin;
      for (std::size_t at = batch.Begin; at < batch.End; ++at) claims[at].fetch_add(1);
    }
  });
  for (std::size_t at = 0; at < kItems; ++at) ASSERT_EQ(claims[at].load(), 1) << "item " << at;
  for (unsigned worker = 0; worker < 8; ++worker) EXPECT_EQ(in_order[worker], 1) << "worker " << worker;
  EXPECT_EQ(index.Claimed(), kItems);
}

TEST(WorkSharing, StopEndsTheHandingOut) {
  WorkIndex index(100, 10);
  EXPECT_EQ(index.Claim().Begin, 0u);
  const WorkIndex::Batch second = index.Claim();
  EXPECT_EQ(second.Begin, 10u);
  EXPECT_EQ(second.End, 20u);
  index.Stop();
  EXPECT_TRUE(index.Claim().Empty());
  EXPECT_TRUE(WorkIndex(0, 4).Claim().Empty());
}

TEST(WorkSharing, AnEscapedExceptionIsRethrownAfterEveryWorkerEnded) {
  std::atomic<int> ended{0};
  EXPECT_THROW(RunWorkers(4,
                          [&](unsigned worker) {
                            ended.fetch_add(1);
                            if (worker == 2) throw std::runtime_error("worker 2");
                          }),
               std::runtime_error);
  EXPECT_EQ(ended.load(), 4);
}

TEST(ThreadCount, SettingOrOnlineCpus) {
  struct Case {
    const char* setting;
    long cpus;
    unsigned threads;
  };
  const Case cases[] = {
      {nullptr, 15, 15},  {nullptr, 64, kDefaultThreadsCap}, {nullptr, 0, 1},   {nullptr, -1, 1},
      {"1", 15, 1},       {"4", 2, 4},                       {"32", 8, 32},     {"0", 8, 8},
      {"", 8, 8},         {"abc", 8, 8},                     {"8x", 3, 3},      {"-2", 3, 3},
      {" 4", 3, 3},       {"100000", 8, kMostThreads},       {"99999999999999999999999", 8, kMostThreads},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ThreadCount(c.setting, c.cpus), c.threads) << (c.setting ? c.setting : "unset") << ", " << c.cpus;
}

}  // namespace
}  // namespace kaldrex
