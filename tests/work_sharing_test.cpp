/*
 * Shares numbered items among threads and works out how many threads to use. Workers claim
 * half-open batches from a common index until a claim comes back empty. The index that takes items
 * back lets a worker short of room return the rest of its batch and leave, or has another leave in
 * its place, while the calling thread, worker 0, stays to the end. It must be told through
 * SetWorkers how many workers really started. The tests count how often each item was done, which
 * has to be exactly once however the threads interleave.
 */
#include "platform/work_sharing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/thread_count.h"

namespace kaldrex {
namespace {

TEST(WorkSharing, EveryItemIsClaimedOnceInIncreasingBatches) {
  // Not a multiple of the batch size, so the last batch is a short one: 3335 batches of 3 leave 2
  // items.
  constexpr std::size_t kItems = 10'007;
  std::vector<std::atomic<int>> claims(kItems);
  std::vector<std::size_t> last_begin(8, 0);
  std::vector<char> in_order(8, 1);  // not vector<bool>: each worker writes its own byte
  WorkIndex index(kItems, 3);
  RunWorkers(8, [&](unsigned worker) {
    for (WorkIndex::Batch batch = index.Claim(); !batch.Empty(); batch = index.Claim()) {
      // Runs on the worker's thread, so it only notes a failure in the worker's own slot, to be
      // checked once all have ended. The comparison is strict because last_begin starts at 0,
      // where the first batch begins too.
      if (batch.Begin < last_begin[worker] || batch.End - batch.Begin > 3) in_order[worker] = 0;
      last_begin[worker] = batch.Begin;
      for (std::size_t at = batch.Begin; at < batch.End; ++at) claims[at].fetch_add(1);
    }
  });
  for (std::size_t at = 0; at < kItems; ++at) ASSERT_EQ(claims[at].load(), 1) << "item " << at;
  for (unsigned worker = 0; worker < 8; ++worker) EXPECT_EQ(in_order[worker], 1) << "worker " << worker;
  EXPECT_TRUE(index.Claim().Empty()) << "nothing is left to hand out";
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

TEST(WorkSharing, ParallelForCoversEveryItemOnceAndStaysAloneWhenThereIsLittle) {
  struct Case {
    std::size_t Items;
    unsigned Threads;
    bool OneCall;  // the calling thread alone, in one call over everything
  };
  constexpr std::size_t kLeast = 100;
  constexpr std::size_t kBatch = 7;
  // With a least share of 100 items, 199 are too few for two threads and stay with the caller,
  // while 200 are shared. 5,000 items stay there too when only one thread is allowed.
  for (const Case c : {Case{0, 8, true}, Case{150, 8, true}, Case{199, 8, true}, Case{5'000, 1, true},
                       Case{200, 8, false}, Case{10'007, 8, false}}) {
    std::vector<std::atomic<int>> claims(c.Items);
    std::atomic<int> calls{0};
    std::atomic<bool> batch_sized{true};
    std::atomic<bool> other_thread{false};
    const std::thread::id caller = std::this_thread::get_id();
    ParallelFor(c.Items, kLeast, kBatch, c.Threads, [&](std::size_t first, std::size_t last) {
      calls.fetch_add(1);
      if (last <= first || last - first > kBatch) batch_sized = false;
      if (std::this_thread::get_id() != caller) other_thread = true;
      for (std::size_t at = first; at < last; ++at) claims[at].fetch_add(1);
    });
    for (std::size_t at = 0; at < c.Items; ++at) ASSERT_EQ(claims[at].load(), 1) << c.Items << " items, item " << at;
    // For shared work nothing is asked about other_thread, since the caller may happen to claim
    // every batch before another thread gets going.
    if (c.OneCall) {
      EXPECT_EQ(calls.load(), c.Items == 0 ? 0 : 1) << c.Items << " items";
      EXPECT_FALSE(other_thread.load()) << c.Items << " items";
    } else {
      EXPECT_TRUE(batch_sized.load()) << c.Items << " items";
    }
  }
}

TEST(WorkSharing, AnEscapedExceptionIsRethrownAfterEveryWorkerEnded) {
  std::atomic<int> ended{0};
  EXPECT_THROW(RunWorkers(4,
                          [&](unsigned worker) {
                            // Counted before the throw, so that the failing worker is among the
                            // four. A total of 4 after the rethrow shows that no worker was
                            // abandoned.
                            ended.fetch_add(1);
                            if (worker == 2) throw std::runtime_error("worker 2");
                          }),
               std::runtime_error);
  EXPECT_EQ(ended.load(), 4);
}

// One thread plays all the workers here, which makes the order of the calls, and so each answer,
// certain.
TEST(WorkSharing, HandedBackItemsComeFirstAndTheLastWorkerCannotLeave) {
  using Shortfall = HandBackWorkIndex::Shortfall;
  HandBackWorkIndex index(100, 10, 3);
  index.SetWorkers(2);  // one never started
  const WorkIndex::Batch first = index.Claim();
  ASSERT_EQ(first.Begin, 0u);
  EXPECT_EQ(index.Claim().Begin, 10u);
  // Items 0 to 3 count as done. Worker 1 gives back 4 to 9 and is no longer counted, which leaves
  // one of the two workers.
  EXPECT_EQ(index.MakeRoom(1, {first.Begin + 4, first.End}), Shortfall::kLeft);
  index.Stop();
  // Stop ends only the fresh batches. Items handed back were already claimed once and would be
  // lost if they weren't given out again.
  const WorkIndex::Batch again = index.Claim();
  EXPECT_EQ(again.Begin, 4u);
  EXPECT_EQ(again.End, 10u);
  EXPECT_TRUE(index.Claim().Empty()) << "a fresh batch after Stop";
  // The last worker is told kAlone whatever its number, because nobody would be left to take over
  // its items.
  EXPECT_EQ(index.MakeRoom(0, {5, 10}), Shortfall::kAlone);
  EXPECT_EQ(index.MakeRoom(2, {5, 10}), Shortfall::kAlone);
  EXPECT_TRUE(index.Leave());
}

// Each worker finds no room once, after the first item of a batch; each
// other worker checks whether it is asked to leave before every item.
TEST(WorkSharing, EveryItemIsDoneOnceWhenWorkersGiveUpPartWay) {
  using Shortfall = HandBackWorkIndex::Shortfall;
  constexpr std::size_t kItems = 5'003;
  constexpr unsigned kWorkers = 8;
  std::vector<std::atomic<int>> done(kItems);
  std::vector<std::optional<Shortfall>> outcome(kWorkers);
  HandBackWorkIndex index(kItems, 3, kWorkers);
  RunWorkers(
      kWorkers,
      [&](unsigned worker) {
        for (;;) {
          const WorkIndex::Batch batch = index.Claim();
          if (batch.Empty()) {
            // An empty claim isn't yet the end, as a worker still busy may hand items back. When
            // Leave answers false the worker has to claim again.
            if (index.Leave()) return;
            continue;
          }
          for (std::size_t at = batch.Begin; at < batch.End; ++at) {
            // Asked before the item is done, so the range handed back is exactly what is still to
            // do. Worker 0 never asks, because the calling thread may not leave.
            if (worker != 0 && index.LeaveIfAsked({at, batch.End})) return;
            if (at == batch.Begin + 1 && !outcome[worker]) {
              outcome[worker] = index.MakeRoom(worker, {at, batch.End});
              // After any other outcome the worker keeps its batch and goes on with this same
              // item. Handing it back as well would have it done twice.
              if (outcome[worker] == Shortfall::kLeft) return;
            }
            done[at].fetch_add(1);
          }
        }
      },
      [&](unsigned started) { index.SetWorkers(started); });
  for (std::size_t at = 0; at < kItems; ++at) ASSERT_EQ(done[at].load(), 1) << "item " << at;
  // An outcome never set, when worker 0 got no batch in time, also passes.
  EXPECT_NE(outcome[0], Shortfall::kLeft) << "the calling thread left";
}

TEST(WorkSharing, TheCallingThreadStaysAndAnotherLeavesInItsPlace) {
  HandBackWorkIndex index(40, 10, 2);
  unsigned running = 0;
  std::optional<HandBackWorkIndex::Shortfall> shortfall;
  WorkIndex::Batch handed_back, claimed_next;
  // Plain variables are enough, since each is written by one worker and read by the test only
  // after RunWorkers has returned.
  bool asked = false;
  RunWorkers(
      2,
      [&](unsigned worker) {
        if (worker == 1) {
          // Busy with its first item until asked to leave (bounded, so that
          // a fault cannot hang the suite).
          const WorkIndex::Batch batch = index.Claim();
          handed_back = {batch.Begin + 1, batch.End};
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
          while (!(asked = index.LeaveIfAsked(handed_back)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
          if (!asked) (void)index.Leave();  // the failure is reported below
          return;
        }
        const WorkIndex::Batch mine = index.Claim();
        // Worker 0 reports the shortage but keeps its own batch; kFewerNow tells it that another
        // worker has left.
        shortfall = index.MakeRoom(0, mine);
        claimed_next = index.Claim();
      },
      [&](unsigned started) {
        running = started;
        index.SetWorkers(started);
      });
  if (running < 2) GTEST_SKIP() << "no second thread could be started";
  EXPECT_TRUE(asked);
  EXPECT_EQ(shortfall, HandBackWorkIndex::Shortfall::kFewerNow);
  // Either worker may have claimed first, so the range is compared with what was handed back, not
  // with fixed numbers. If worker 1 had 10 to 19, this is 11 to 19, given out ahead of the fresh
  // items from 20 on.
  EXPECT_EQ(claimed_next.Begin, handed_back.Begin);
  EXPECT_EQ(claimed_next.End, handed_back.End);
}

TEST(ThreadCount, SettingOrOnlineCpus) {
  struct Case {
    const char* setting;
    long cpus;
    unsigned threads;
  };
  // A setting counts only if it is all digits and above zero; otherwise the number of CPUs
  // decides, and a count of 0 or -1 gives one thread. A number too large for any integer type ends
  // at kMostThreads like 100000 does, without wrapping round.
  const Case cases[] = {
      {nullptr, 15, 15},
      {nullptr, 64, kDefaultThreadsCap},
      {nullptr, 0, 1},
      {nullptr, -1, 1},
      {"1", 15, 1},
      {"4", 2, 4},
      {"32", 8, 32},
      {"0", 8, 8},
      {"", 8, 8},
      {"abc", 8, 8},
      {"8x", 3, 3},
      {"-2", 3, 3},
      {" 4", 3, 3},
      {"100000", 8, kMostThreads},
      {"99999999999999999999999", 8, kMostThreads},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ThreadCount(c.setting, c.cpus), c.threads) << (c.setting ? c.setting : "unset") << ", " << c.cpus;
}

TEST(ThreadCount, CappedByTheDescriptorsAndAddressSpaceLeft) {
  constexpr std::uint64_t kNone = ResourceRoom::kUnlimited;
  // The calling thread needs no extra address space, so room for three more workers allows four
  // threads, and one byte less allows three.
  constexpr std::uint64_t kRoomFor3More = kAddressSpaceMargin + 3 * kWorkerAddressSpace;
  struct Case {
    unsigned threads;
    std::uint64_t descriptors;
    std::uint64_t address_space;
    unsigned capped;
  };
  // Each thread takes one descriptor beyond the margin. The smaller of the two limits wins: two
  // descriptors to spare give 2 threads although the address space would do for 4. The result
  // never exceeds the threads asked for and never falls below 1, even with no room at all.
  const Case cases[] = {
      {16, kNone, kNone, 16},
      {16, 13, kNone, 13 - kOwnFilesMargin},  // ulimit -n 16 with the three standard streams open
      {4, 13, kNone, 4},
      {16, kOwnFilesMargin + 1, kNone, 1},
      {16, kOwnFilesMargin, kNone, 1},
      {16, 0, kNone, 1},
      {16, kNone, kRoomFor3More, 4},
      {16, kNone, kRoomFor3More - 1, 3},
      {2, kNone, kRoomFor3More, 2},
      {16, kNone, kAddressSpaceMargin, 1},
      {16, kNone, 40 << 20, 1},
      {16, kNone, 0, 1},
      {16, kOwnFilesMargin + 2, kRoomFor3More, 2},
      {16, kOwnFilesMargin + 9, kRoomFor3More, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CapThreadsByRoom(c.threads, {c.descriptors, c.address_space}), c.capped)
        << c.threads << " threads, " << c.descriptors << " descriptors, " << c.address_space << " bytes";
}

}  // namespace
}  // namespace kaldrex
