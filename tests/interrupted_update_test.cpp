// The batch update sent a real SIGINT at several moments of a long update,
// as the real program in a child process: it dies of SIGINT as before (the
// shell shows 130), and the list file and the names file stay byte for byte
// as they were, with no temporary left beside them.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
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

// On a terminal of 40 columns, the progress line is shown while the update
// reads, and is cleared when SIGINT comes.
TEST_F(InterruptedUpdate, WhileTheProgressLineShowsOnANarrowTerminal) {
  const ProcessResult result = InterruptWhen(
      [](RunningProgram& update) {
        // Drawn twice: it has been rewritten once in place.
        const std::string& shown = update.Out();
        const std::size_t first = shown.find(" of 8,000");
        return first != std::string::npos && shown.find(" of 8,000", first + 1) != std::string::npos;
      },
      {.OnTerminal = true, .TerminalColumns = 40});
  const std::string& shown = result.Out;
  EXPECT_EQ(shown.find('\n'), std::string::npos) << "no rewrite may leave a line behind: " << shown;
  std::size_t drawn = 0;
  for (std::size_t start = 0; start < shown.size();) {
    const std::size_t end = std::min(shown.find('\r', start), shown.size());
    EXPECT_LT(end - start, 40u) << "wider than the terminal: " << shown.substr(start, end - start);
    if (shown.substr(start, end - start).find(" of 8,000") != std::string::npos) ++drawn;
    start = end + 1;
  }
  EXPECT_GE(drawn, 2u);
  EXPECT_TRUE(shown.ends_with("\r")) << "not cleared: " << shown;
  EXPECT_EQ(shown.substr(shown.rfind('\r', shown.size() - 2) + 1).find_first_not_of(" \r"), std::string::npos)
      << "not cleared: " << shown;
}

}  // namespace
}  // namespace kaldrex
