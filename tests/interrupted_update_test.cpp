// The batch update sent a real SIGINT at several moments of a long update,
// as the real program in a child process: it dies of SIGINT as before (the
// shell shows 130), and the list file and the names file stay byte for byte
// as they were, with no temporary left beside them.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/posix_file_service.h"
#include "support/slow_corpus.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace kaldrex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::RunningProgram;
using testing::RunProgramBinary;

constexpr int kWorksheets = 8'000;

// Whether the process has a file open whose path ends in suffix.
bool HasOpen(int pid, std::string_view suffix) {
  std::error_code error;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const fs::path target = fs::read_symlink(fd.path(), error);
    if (!error && target.string().ends_with(suffix)) return true;
  }
  return false;
}

// A catalogue of one worksheet, to which thousands of slow ones have come
// since: the next update would write both files anew.
class InterruptedUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteSlowCorpus(dir.path(), 1);
    ASSERT_EQ(RunProgramBinary({"--update", dir.path().string()}).Status, 0);
    list = dir.ReadFile("List123.Txt");
    names = dir.ReadFile(".List123.Names");
    fs::remove(dir / "S00000.WK1");
    testing::WriteSlowCorpus(dir.path(), kWorksheets);
  }

  // Starts a complete update on one thread (reading is slow then), signals it
  // once ready() holds, and checks how it ended.
  ProcessResult InterruptWhen(const std::function<bool(RunningProgram&)>& ready, ProcessOptions options = {}) {
    options.Environment.emplace_back("KALDREX_THREADS", "1");
    RunningProgram update({"--update", "--complete", dir.path().string()}, options);
    EXPECT_TRUE(update.WaitFor([&] { return ready(update); }, 30s)) << "never came: " << update.Err();
    update.Signal(SIGINT);
    const ProcessResult result = update.Finish();
    EXPECT_EQ(result.Signal, SIGINT) << "status " << result.Status << ": " << result.Err;
    EXPECT_EQ(result.Status, 130);
    EXPECT_EQ(dir.ReadFile("List123.Txt"), list);
    EXPECT_EQ(dir.ReadFile(".List123.Names"), names);
    for (const auto& item : fs::directory_iterator(dir.path()))
      EXPECT_FALSE(item.path().filename().string().ends_with(".tmp")) << item.path();
    return result;
  }

  testing::TempDir dir;
  std::string list;
  std::string names;
};

TEST_F(InterruptedUpdate, AtOnce) {
  const ProcessResult result = InterruptWhen([](RunningProgram&) { return true; });
  EXPECT_EQ(result.Out, "");
}

TEST_F(InterruptedUpdate, WhileWaitingForAnotherUpdate) {
  PosixFileService other;
  const LockTry held = other.TryLock((dir / ".List123.Lock").string());
  ASSERT_FALSE(held.Error);
  const ProcessResult result = InterruptWhen(
      [](RunningProgram& update) { return update.Err().find("waiting for another update") != std::string::npos; });
  EXPECT_EQ(result.Out, "");
}

TEST_F(InterruptedUpdate, WhileReadingTheWorksheets) {
  const ProcessResult result = InterruptWhen([](RunningProgram& update) { return HasOpen(update.Pid(), ".WK1"); });
  EXPECT_EQ(result.Out, "");
  EXPECT_EQ(result.Err, "");
}

}  // namespace
}  // namespace kaldrex
