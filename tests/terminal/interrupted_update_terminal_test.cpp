// The real program on a real terminal, in a long update: its progress in the
// updating notice; Ctrl-C, which stops it at once with the terminal given
// back, exit status 130, and the catalogue's files as they were; and the
// other keys typed meanwhile, which wait for the screen that follows.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <sstream>

#include "support/slow_corpus.h"
#include "support/temp_dir.h"
#include "tmux_session.h"

namespace kaldrex::testing {
namespace {

using std::chrono::seconds;

// A catalogue of one worksheet, then thousands more that are slow to read.
class LongUpdateOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    WriteSlowCorpus(dir.path(), 1);
    const std::string update = std::string(KALDREX_BINARY) + " --update '" + dir.path().string() + "' >/dev/null";
    ASSERT_EQ(std::system(update.c_str()), 0);
    list = dir.ReadFile("List123.Txt");
    names = dir.ReadFile(".List123.Names");
    std::filesystem::remove(dir / "S00000.WK1");
    WriteSlowCorpus(dir.path(), 8'000);
  }

  // The program browsing the catalogue, then a complete update that has
  // shown its progress. One thread: the reading takes seconds. The program
  // in a process group of its own, as a shell with job control runs it:
  // Ctrl-C signals it alone.
  std::unique_ptr<TmuxSession> StartLongUpdate() const {
    auto session = std::make_unique<TmuxSession>(
        std::vector<std::string>{"env", "KALDREX_THREADS=1", KALDREX_BINARY, dir.path().string()},
        PaneOptions{.WorkingDirectory = dir.path().string(), .JobControl = true});
    EXPECT_TRUE(session->Started());
    EXPECT_TRUE(session->WaitForText("S00000   Slow to read", seconds(10))) << session->Capture();
    session->SendKeys({"u"});
    EXPECT_TRUE(session->WaitForText("(C)omplete")) << session->Capture();
    session->SendKeys({"c"});
    EXPECT_TRUE(session->WaitForText(" of 8,000", seconds(20))) << session->Capture();
    return session;
  }

  TempDir dir;
  std::string list;
  std::string names;
};

TEST_F(LongUpdateOnTerminal, CtrlCStopsItAndLeavesTheFilesAsTheyWere) {
  const std::unique_ptr<TmuxSession> started = StartLongUpdate();
  const TmuxSession& session = *started;
  CapturedScreen screen = session.CaptureScreen();
  EXPECT_EQ(RowText(screen, 9, 24, 29), "Updating Directory Now.......");
  EXPECT_NE(RowText(screen, 11, 24, 20).find(" of 8,000"), std::string::npos) << RowText(screen, 11);

  session.SendKeys({"C-c"});
  ASSERT_EQ(session.WaitForExit(seconds(10)), 130) << session.Capture();
  ASSERT_TRUE(session.WaitForText("PROMPT>"));
  screen = session.CaptureScreen();
  EXPECT_EQ(RowText(screen, 9, 24, 31), "Updating Directory Now.......^C");
  std::istringstream words(session.ModesAfterExit());
  const std::vector<std::string> modes{std::istream_iterator<std::string>(words), {}};
  for (const char* mode : {"echo", "icanon", "isig"})
    EXPECT_NE(std::find(modes.begin(), modes.end(), mode), modes.end()) << mode << " is not back";
  EXPECT_EQ(dir.ReadFile("List123.Txt"), list);
  EXPECT_EQ(dir.ReadFile(".List123.Names"), names);
  for (const auto& item : std::filesystem::directory_iterator(dir.path()))
    EXPECT_FALSE(item.path().filename().string().ends_with(".tmp")) << item.path();
}

TEST_F(LongUpdateOnTerminal, KeysTypedMeanwhileWaitForTheScreenAfterIt) {
  const std::unique_ptr<TmuxSession> started = StartLongUpdate();
  const TmuxSession& session = *started;
  session.SendKeys({"u"});  // another update, asked for while this one reads
  // The whole update has to run first: seconds here, a minute or more under
  // the address sanitizer on two busy CPUs.
  ASSERT_TRUE(session.WaitForText("Select Type of Update Desired", seconds(180))) << session.Capture();
  EXPECT_NE(dir.ReadFile("List123.Txt"), list) << "the first update was written";
  EXPECT_NE(session.Capture().find("S00001   Slow to read"), std::string::npos) << "the new list is shown";
  session.SendKeys({"C-c"});  // a key again at a prompt: "^C" and the end
  ASSERT_EQ(session.WaitForExit(seconds(10)), 130) << session.Capture();
}

}  // namespace
}  // namespace kaldrex::testing
