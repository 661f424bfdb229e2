#include "platform/posix_file_service.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/fifo.h"
#include "support/temp_dir.h"

namespace kaldrex {
namespace {

namespace fs = std::filesystem;
using testing::Fifo;
using testing::ReturnsAtOnce;
using testing::TempDir;

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& item : fs::directory_iterator(dir)) names.insert(item.path().filename());
  return names;
}

mode_t ModeOf(const fs::path& file) {
  struct stat status {};
  EXPECT_EQ(::stat(file.c_str(), &status), 0);
  return status.st_mode & 07777;
}

TEST(PosixFileService, FifosAndDevicesAreNotReadAndNotWaitedOn) {
  TempDir dir;
  const Fifo fifo(dir / "List123.Txt");
  fs::create_directory(dir / "sub");
  PosixFileService files;
  for (const fs::path& path : {fifo.path(), fs::path("/dev/null"), dir / "sub"}) {
    FileContents contents;
    EXPECT_TRUE(ReturnsAtOnce([&] { contents = files.ReadWholeFile(path); })) << path;
    EXPECT_EQ(contents.Error, MakeError(FileError::kNotRegularFile)) << path;
    EXPECT_EQ(contents.Error.message(), "not a regular file");
  }
  OpenedFile opened;
  EXPECT_TRUE(ReturnsAtOnce([&] { opened = files.OpenForReading(fifo.path()); }));
  EXPECT_EQ(opened.Error, MakeError(FileError::kNotRegularFile));
  EXPECT_EQ(files.OpenForReading("/dev/zero").Error, MakeError(FileError::kNotRegularFile)) << "read for ever";
}

TEST(PosixFileService, ReplacedFilesKeepReadablePermissionsOnly) {
  TempDir dir;
  PosixFileService files;
  const mode_t umask_was = ::umask(022);
  const fs::path list = dir / "List123.Txt";
  ASSERT_FALSE(files.ReplaceFile(list, "new\r\n"));
  EXPECT_EQ(ModeOf(list), 0644u) << "the usual permissions for a new file";
  ::chmod(list.c_str(), 0640);
  ASSERT_FALSE(files.ReplaceFile(list, "again\r\n"));
  EXPECT_EQ(ModeOf(list), 0640u) << "kept";
  EXPECT_EQ(dir.ReadFile("List123.Txt"), "again\r\n");
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"List123.Txt"});
  ::umask(umask_was);
}

// Ages a file by an hour: left by a run before this one.
void MakeOld(const fs::path& file) {
  const timespec an_hour_ago{::time(nullptr) - 3600, 0};
  const timespec times[2] = {an_hour_ago, an_hour_ago};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(PosixFileService, ASuccessfulWriteRemovesOnlyOlderTemporariesOfItsOwnPattern) {
  for (const auto temporaries : {PosixFileService::Temporaries::kUnnamedWhereSupported,
                                 PosixFileService::Temporaries::kNamed}) {
    TempDir dir;
    const std::set<std::string> strays = {".List123.Txt.123.tmp", ".List123.Txt.18446744073709551615.tmp"};
    const std::set<std::string> others = {".List123.Txt.12a.tmp", ".List123.Txt.123.tmp.keep", "List123.Txt.123.tmp",
                                          ".Other.123.tmp",       ".List123.Txt..tmp",         ".List123.Txt.tmp"};
    for (const std::string& name : strays) dir.WriteFile(name, "left by a killed run");
    for (const std::string& name : others) dir.WriteFile(name, "not ours");
    fs::create_directory(dir / ".List123.Txt.789.tmp");
    for (const auto& item : fs::directory_iterator(dir.path())) MakeOld(item.path());
    PosixFileService files(temporaries);
    dir.WriteFile(".List123.Txt.456.tmp", "another run's, still being written");

    ASSERT_FALSE(files.ReplaceFile(dir / "List123.Txt", "list\r\n"));
    std::set<std::string> expected = others;
    expected.insert({"List123.Txt", ".List123.Txt.456.tmp", ".List123.Txt.789.tmp"});
    EXPECT_EQ(Names(dir.path()), expected);
  }
}

// The two files an update writes together: each replaced in turn up to the
// first that fails, and strays swept only for the files replaced.
TEST(PosixFileService, ReplaceFilesStopsAtTheFirstFailureAndSweepsOnlyForFilesReplaced) {
  struct Case {
    const char* blocked;  // a directory where this target is, so it cannot be replaced; none when empty
    bool names_replaced;
    bool list_replaced;
  };
  for (const auto temporaries : {PosixFileService::Temporaries::kUnnamedWhereSupported,
                                 PosixFileService::Temporaries::kNamed}) {
    for (const Case& c : {Case{"", true, true}, Case{"List123.Txt", true, false}, Case{".Names", false, false}}) {
      SCOPED_TRACE(std::string("blocked: ") + c.blocked);
      TempDir dir;
      const std::string blocked = c.blocked;
      for (const std::string name : {".Names", "List123.Txt"}) {
        if (name == blocked) {
          fs::create_directory(dir / name);
          dir.WriteFile(name + "/inside", "keeps the directory from being replaced");
        } else {
          dir.WriteFile(name, "old " + name);
        }
        dir.WriteFile("." + name + ".1.tmp", "left by a killed run");
        MakeOld(dir / ("." + name + ".1.tmp"));
      }
      PosixFileService files(temporaries);
      const std::vector<FileReplacement> replacements{{(dir / ".Names").string(), [] { return std::string("names"); }},
                                                      {(dir / "List123.Txt").string(), [] { return std::string("list"); }}};
      const std::error_code error = files.ReplaceFiles(replacements);
      EXPECT_EQ(!error, c.names_replaced && c.list_replaced) << error.message();

      std::set<std::string> expected = {".Names", "List123.Txt"};
      if (blocked != ".Names") {
        EXPECT_EQ(dir.ReadFile(".Names"), c.names_replaced ? "names" : "old .Names");
      }
      if (blocked != "List123.Txt") {
        EXPECT_EQ(dir.ReadFile("List123.Txt"), c.list_replaced ? "list" : "old List123.Txt");
      }
      if (!c.names_replaced) expected.insert("..Names.1.tmp");
      if (!c.list_replaced) expected.insert(".List123.Txt.1.tmp");
      EXPECT_EQ(Names(dir.path()), expected) << "no temporary of this run is left";
    }
  }
}

// Waits (up to ten seconds) for ready, checking every millisecond.
template <class Ready>
bool WaitFor(Ready&& ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// True while process pid has a file open in dir that has no name there.
bool WritesUnnamedFileIn(pid_t pid, const fs::path& dir) {
  std::error_code error;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const std::string target = fs::read_symlink(fd.path(), error).string();
    if (target.starts_with(dir.string() + "/#") && target.ends_with("(deleted)")) return true;
  }
  return false;
}

class InterruptedWrite : public ::testing::Test {
 protected:
  // Starts a child that replaces the list with a large one, waits until it is
  // writing (its temporary file exists, named or not), then sends it signal.
  // Returns how the child ended.
  int Interrupt(PosixFileService::Temporaries temporaries, int signal_number) {
    const std::string large(64 << 20, 'x');
    const pid_t child = ::fork();
    if (child == 0) {
      PosixFileService files(temporaries);
      ::_exit(files.ReplaceFile(list, large) ? 1 : 0);
    }
    const bool writing = WaitFor([&] {
      if (temporaries == PosixFileService::Temporaries::kNamed) return Names(dir.path()).size() > 1;
      return WritesUnnamedFileIn(child, dir.path());
    });
    ::kill(child, signal_number);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(writing) << "the write was over before the signal";
    return status;
  }

  TempDir dir;
  const fs::path list = dir / "List123.Txt";
  const std::string old_list = "old list\r\n";
  void SetUp() override { dir.WriteFile("List123.Txt", old_list); }
};

TEST_F(InterruptedWrite, NoKillLeavesAnUnnamedTemporaryFile) {
  if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc to watch the write through";
  const int status = Interrupt(PosixFileService::Temporaries::kUnnamedWhereSupported, SIGKILL);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"List123.Txt"});
  EXPECT_EQ(dir.ReadFile("List123.Txt"), old_list);
}

TEST_F(InterruptedWrite, ANamedTemporaryOutlivesNoCatchableSignal) {
  // Without a handler (as in batch mode) SIGTERM ends the process; it waits
  // until the file is renamed or gone.
  const int status = Interrupt(PosixFileService::Temporaries::kNamed, SIGTERM);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"List123.Txt"});
  const std::string now = dir.ReadFile("List123.Txt");
  EXPECT_TRUE(now == old_list || now.size() == 64u << 20) << "whole, old or new";
}

TEST_F(InterruptedWrite, ANamedTemporaryLeftBySigkillGoesWithTheNextWrite) {
  const int status = Interrupt(PosixFileService::Temporaries::kNamed, SIGKILL);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(Names(dir.path()).size(), 2u) << "the stray";
  EXPECT_EQ(dir.ReadFile("List123.Txt"), old_list);

  PosixFileService next_run(PosixFileService::Temporaries::kNamed);
  ASSERT_FALSE(next_run.ReplaceFile(list, "new list\r\n"));
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"List123.Txt"});
}

}  // namespace
}  // namespace kaldrex
