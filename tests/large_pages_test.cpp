#include "platform/large_pages.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <numeric>
#include <vector>

namespace kaldrex {
namespace {

// Faulting pages in ahead is no write: whatever the memory holds stays, at
// the ends of the range as well as inside it, on one thread and on several.
TEST(PrefaultPages, LeavesTheContentsAsTheyWere) {
  for (const unsigned threads : {1u, 4u}) {
    std::vector<unsigned char> memory(9 << 20);
    std::iota(memory.begin(), memory.end(), static_cast<unsigned char>(threads));
    const std::vector<unsigned char> before = memory;
    PrefaultPages(memory.data() + 1, memory.size() - 2, threads);
    EXPECT_EQ(memory, before) << threads;
    PrefaultPages(memory.data() + 5, 3, threads);  // no whole page
    PrefaultPages(memory.data(), 0, threads);
    EXPECT_EQ(memory, before) << threads;
  }
}

}  // namespace
}  // namespace kaldrex
