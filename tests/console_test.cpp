#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/headless_backend.h"

namespace kaldrex {
namespace {

TEST(Console, WritesAtCursorInWindow) {
  HeadlessBackend backend;
  Console console(backend);
  console.SetTextWindow(11, 6, 20, 8);
  console.Write("AB");
  EXPECT_EQ(console.Cells().at(10, 5).character, 'A');
  EXPECT_EQ(console.CursorColumn(), 3);
}

}  // namespace
}  // namespace kaldrex
