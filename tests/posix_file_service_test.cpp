/*
 * Tests a file service on real temporary directories: reads that refuse anything but regular
 * files, replacement of a whole file through a temporary, sweeping of temporaries left behind,
 * locking, and identities that tell one state of a file from another. Most checks go through
 * ReplaceFile and then compare the directory's names, modes and bytes with what should remain. The
 * age of a temporary matters, so helpers backdate files, and the order in which a service is built
 * and a file is written is part of some tests. The last tests fork a child, signal it in the
 * middle of a write and inspect what it left.
 */
#include "platform/posix_file_service.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix_directory_service.h"
#include "support/fifo.h"
#include "support/temp_dir.h"

namespace kaldrex {
namespace {

namespace fs = std::filesystem;
using testing::Fifo;
using testing::ReturnsAtOnce;
using testing::TempDir;

// Lists one level only, with hidden names and subdirectories included, so a forgotten temporary
// shows up in a comparison. A set makes the result independent of the order in which the directory
// is read.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& item : fs::directory_iterator(dir)) names.insert(item.path().filename());
  return names;
}

// Follows symbolic links. The mask 07777 keeps the set-id and sticky bits as well as the
// permissions, so a bit that should have been dropped makes a comparison fail. If stat fails, the
// expectation is recorded and the zeroed status gives 0.
mode_t ModeOf(const fs::path& file) {
  struct stat status {};
  EXPECT_EQ(::stat(file.c_str(), &status), 0);
  return status.st_mode & 07777;
}

// Opening a FIFO for reading normally blocks until a writer comes, so the calls run inside
// ReturnsAtOnce. /dev/null would otherwise pass for an empty file; only the error tells the two
// apart.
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
  // The umask decides the mode of a new file: 0666 without 022 is 0644. It belongs to the whole
  // process, so the old value is put back at the end.
  const mode_t umask_was = ::umask(022);
  const fs::path list = dir / "List123.Txt";
  ASSERT_FALSE(ReplaceFile(files, list, "new\r\n"));
  EXPECT_EQ(ModeOf(list), 0644u) << "the usual permissions for a new file";
  ::chmod(list.c_str(), 0640);
  // The mode is now 0640, which this umask would not give to a new file, so finding it again shows
  // that it came from the file being replaced.
  ASSERT_FALSE(ReplaceFile(files, list, "again\r\n"));
  EXPECT_EQ(ModeOf(list), 0640u) << "kept";
  EXPECT_EQ(dir.ReadFile("List123.Txt"), "again\r\n");
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"List123.Txt"});
  ::umask(umask_was);
}

// Ages a file by an hour: left by a run before this one.
void MakeOld(const fs::path& file) {
  const timespec an_hour_ago{::time(nullptr) - 3600, 0};
  // Access time and modification time, in the order utimensat expects.
  const timespec times[2] = {an_hour_ago, an_hour_ago};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// A stray is named with a dot, the target's name, a dot, digits and ".tmp". Such a file goes only
// if it is also a regular file and older than the run; the test breaks one of these conditions at
// a time.
TEST(PosixFileService, ASuccessfulWriteRemovesOnlyOlderTemporariesOfItsOwnPattern) {
  for (const auto temporaries :
       {PosixFileService::Temporaries::kUnnamedWhereSupported, PosixFileService::Temporaries::kNamed}) {
    TempDir dir;
    const std::set<std::string> strays = {".List123.Txt.123.tmp", ".List123.Txt.18446744073709551615.tmp"};
    // Each name misses the pattern in one place: a letter among the digits, text after the suffix,
    // no leading dot, another target, an empty number, no number at all.
    const std::set<std::string> others = {".List123.Txt.12a.tmp", ".List123.Txt.123.tmp.keep", "List123.Txt.123.tmp",
                                          ".Other.123.tmp",       ".List123.Txt..tmp",         ".List123.Txt.tmp"};
    for (const std::string& name : strays) dir.WriteFile(name, "left by a killed run");
    for (const std::string& name : others) dir.WriteFile(name, "not ours");
    // Fits the pattern and is made old too, but is a directory, so it must stay.
    fs::create_directory(dir / ".List123.Txt.789.tmp");
    // Everything present so far is aged, so the names in others cannot owe their survival to being
    // new.
    for (const auto& item : fs::directory_iterator(dir.path())) MakeOld(item.path());
    PosixFileService files(temporaries);
    // Written after the service was built and never aged. Its name fits the pattern, so its age
    // alone protects it; moving this line above the loop would turn it into a stray.
    dir.WriteFile(".List123.Txt.456.tmp", "another run's, still being written");

    ASSERT_FALSE(ReplaceFile(files, dir / "List123.Txt", "list\r\n"));
    std::set<std::string> expected = others;
    expected.insert({"List123.Txt", ".List123.Txt.456.tmp", ".List123.Txt.789.tmp"});
    EXPECT_EQ(Names(dir.path()), expected);
  }
}

// A service rooted at a directory handle works there, whatever the current
// directory is: replacing (both kinds of temporary), sweeping, locking,
// reading, listing, and telling that its directory was removed.
TEST(PosixFileService, ARootedServiceWorksInItsDirectoryWhereverTheCurrentOneIs) {
  for (const auto temporaries :
       {PosixFileService::Temporaries::kUnnamedWhereSupported, PosixFileService::Temporaries::kNamed}) {
    TempDir base;
    fs::create_directories(base / "root" / "sub");
    fs::create_directory(base / "elsewhere");
    // A relative name resolved against the current directory instead of the handle would land in
    // "elsewhere", which is checked to be empty below.
    const testing::ScopedCurrentDirectory away(base / "elsewhere");
    const int root = ::open((base / "root").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root, 0);
    const fs::path stray = base / "root" / ".List123.Txt.7.tmp";
    // The stream is a temporary object, closed at the end of this statement. The bytes are
    // therefore written before MakeOld sets the times; a later flush would make the file new
    // again.
    std::ofstream(stray) << "left by a killed run";
    MakeOld(stray);
    const PosixFileService run(temporaries);
    PosixFileService files(run, root);
    // The first call creates the file and the second replaces an existing one; the third goes
    // through a subdirectory of the root.
    ASSERT_FALSE(ReplaceFile(files, "List123.Txt", "old\r\n"));
    ASSERT_FALSE(ReplaceFile(files, "List123.Txt", "list\r\n"));
    ASSERT_FALSE(ReplaceFile(files, "sub/List123.Txt", "below\r\n"));
    EXPECT_EQ(files.ReadWholeFile("List123.Txt").Bytes, "list\r\n");
    EXPECT_TRUE(files.Identify("sub/List123.Txt").Identity.Exists);
    const LockTry lock = files.TryLock(".List123.Lock");
    EXPECT_FALSE(lock.Error) << lock.Error.message();
    // The stray is gone after the replacements, while the lock file is there because the lock is
    // still held. Only "sub" itself is listed, not the file in it.
    EXPECT_EQ(Names(base / "root"), (std::set<std::string>{".List123.Lock", "List123.Txt", "sub"}));
    EXPECT_EQ(Names(base / "elsewhere"), std::set<std::string>{});

    PosixDirectoryService directories(root, (base / "root").string());
    const DirectoryListing listing = directories.ListDirectory(
        "sub", [](std::string_view) { return true; }, nullptr);
    ASSERT_EQ(listing.Entries.size(), 1u);
    EXPECT_EQ(listing.Entries[0].Name, "List123.Txt");
    EXPECT_EQ(directories.CurrentDirectory().Path, (base / "root").string());
    EXPECT_TRUE(directories.ChangeDirectory(base.path().string())) << "a rooted service keeps its root";
    // The handle stays open after its directory is removed, so the service has to notice the
    // removal although the descriptor is still valid.
    fs::remove_all(base / "root");
    EXPECT_EQ(directories.CurrentDirectory().Error, std::errc::no_such_file_or_directory);
    ::close(root);
  }
}

// The mode a staged file gets from the file named as its model: the 0777
// bits of a readable regular file, the usual ones for anything else.
TEST(PosixFileService, AStagedFileTakesOnlyThePermissionBitsOfARegularFile) {
  const mode_t umask_was = ::umask(022);
  struct Case {
    const char* what;
    mode_t model_mode;  // 0: no model file
    bool through_link;
    mode_t expected;
  };
  // With umask 022 the usual mode is 0644. A model of 07775 gives 07775 & 0777 = 0775, so the
  // set-id and sticky bits are lost. Behind a link, 06777 counts for nothing and the result is
  // 0644 again.
  for (const Case& c : {Case{"none", 0, false, 0644}, Case{"plain", 0640, false, 0640},
                        Case{"set-id and sticky bits", 07775, false, 0775},
                        Case{"a symbolic link to a world-writable set-id file", 06777, true, 0644}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path model = dir / "List123.Txt";
    if (c.model_mode != 0) {
      // For a link, the mode is set on the file "real", and the model's name becomes a relative
      // link to it in the same directory.
      const fs::path real = c.through_link ? dir / "real" : model;
      dir.WriteFile(real.filename().string(), "old\r\n");
      ASSERT_EQ(::chmod(real.c_str(), c.model_mode), 0);
      if (c.through_link) fs::create_symlink("real", model);
    }
    PosixFileService files;
    // The names file is staged with the list as its model.
    const Staging staged = files.Stage(dir / ".List123.Names", "names", model);
    // Stops the test before staged.File is dereferenced. The steps go in order: stage the bytes,
    // flush them, then commit them to the final name.
    ASSERT_FALSE(staged.Error) << staged.Error.message();
    ASSERT_FALSE(files.Flush(*staged.File));
    ASSERT_FALSE(files.Commit(*staged.File));
    EXPECT_EQ(ModeOf(dir / ".List123.Names"), c.expected);
    // The same rule holds when the model is itself the file being replaced. In the link case a
    // regular file with the usual mode takes the link's place.
    ASSERT_FALSE(ReplaceFile(files, model, "new\r\n"));
    EXPECT_EQ(ModeOf(model), c.expected);
    EXPECT_FALSE(fs::is_symlink(model)) << "the link itself is replaced";
  }
  ::umask(umask_was);
}

// A temporary whose writer still holds its lock is not a stray, however old.
TEST(PosixFileService, ASweepLeavesTemporariesWhoseWriterHoldsTheirLock) {
  TempDir dir;
  const fs::path live = dir.WriteFile(".List123.Txt.1.tmp", "being written");
  const fs::path dead = dir.WriteFile(".List123.Txt.2.tmp", "its writer was killed");
  MakeOld(live);
  MakeOld(dead);
  // Another open file description, as another process's would be.
  const int writer = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  // A flock lock belongs to the open file description, so it stands in the way of the service's
  // own attempt even within one process. Closing the descriptor below releases it.
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);
  PosixFileService files;
  // The sweep is given the final name, not the temporaries' names, and that file need not exist.
  const std::string targets[] = {(dir / "List123.Txt").string()};
  files.SweepStrays(targets, nullptr);
  EXPECT_TRUE(fs::exists(live));
  EXPECT_FALSE(fs::exists(dead));
  ::close(writer);
  // Nothing but the lock has changed since the first sweep, so the lock alone had kept the file.
  files.SweepStrays(targets, nullptr);
  EXPECT_FALSE(fs::exists(live)) << "its writer is gone";
}

TEST(PosixFileService, TheLockIsOneHolderAtATimeAndItsFileStays) {
  TempDir dir;
  // 0666 without 027 is 0640, the mode expected of the lock file.
  const mode_t umask_was = ::umask(027);
  const fs::path name = dir / ".List123.Lock";
  PosixFileService first;
  PosixFileService second;
  LockTry held = first.TryLock(name);
  ASSERT_FALSE(held.Error) << held.Error.message();
  EXPECT_EQ(ModeOf(name), 0640u) << "a new list's permissions";
  // The second attempt fails at once instead of waiting, and hands out no lock object.
  const LockTry refused = second.TryLock(name);
  EXPECT_EQ(refused.Error, std::errc::resource_unavailable_try_again);
  EXPECT_EQ(refused.Lock, nullptr);
  held.Lock.reset();
  // Dropping the holder's object released the lock. The one taken here goes with the temporary
  // result at the end of the statement.
  EXPECT_FALSE(second.TryLock(name).Error);
  EXPECT_TRUE(fs::is_regular_file(name));
  // A FIFO in its place is neither waited on nor locked.
  fs::remove(name);
  const Fifo fifo(name);
  LockTry on_fifo;
  EXPECT_TRUE(ReturnsAtOnce([&] { on_fifo = first.TryLock(name); }));
  EXPECT_EQ(on_fifo.Error, MakeError(FileError::kNotRegularFile));
  ::umask(umask_was);
}

TEST(PosixFileService, AnIdentityTellsAReplacedOrRewrittenFile) {
  TempDir dir;
  PosixFileService files;
  const fs::path list = dir / "List123.Txt";
  // A missing file is an answer, not an error: Exists is false and Error is empty.
  const IdentifiedFile none = files.Identify(list);
  EXPECT_FALSE(none.Error);
  EXPECT_FALSE(none.Identity.Exists);
  dir.WriteFile("List123.Txt", "first\r\n");
  const FileContents read = files.ReadWholeFile(list);
  EXPECT_TRUE(read.Identity.Exists);
  EXPECT_EQ(files.Identify(list).Identity, read.Identity) << "the file read is the file named";
  ASSERT_FALSE(ReplaceFile(files, list, "first\r\n"));
  EXPECT_NE(files.Identify(list).Identity, read.Identity) << "replaced by the same bytes";
  const FileIdentity replaced = files.Identify(list).Identity;
  // Seven bytes become eight, so the size changes as well as the time.
  dir.WriteFile("List123.Txt", "edited\r\n");  // written in place, as some editors save
  EXPECT_NE(files.Identify(list).Identity, replaced);
  // Here a component of the path is a regular file. Unlike a plain missing name, that is reported
  // as an error.
  EXPECT_EQ(files.Identify(dir / "List123.Txt" / "x").Error, std::errc::not_a_directory);
}

// Waits (up to ten seconds) for ready, checking every millisecond.
template <class Ready>
bool WaitFor(Ready&& ready) {
  // The steady clock is not moved by changes to the system time.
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
  // If the process is already gone, the error overload yields an empty range and the answer is
  // false. A descriptor closed during the loop gives an empty target, which matches nothing.
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const std::string target = fs::read_symlink(fd.path(), error).string();
    // Linux shows a file opened with O_TMPFILE as the directory, "/#", a number and " (deleted)".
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
    // 64 << 20 is 67,108,864 bytes, enough to make the write last until the signal arrives. It is
    // built before the fork, so the child can start writing at once.
    const std::string large(64 << 20, 'x');
    const pid_t child = ::fork();
    if (child == 0) {
      // The child leaves through _exit, which skips the destructors and exit handlers it
      // inherited; the directory is still in use by the parent.
      PosixFileService files(temporaries);
      ::_exit(ReplaceFile(files, list, large) ? 1 : 0);
    }
    // SetUp has left one name in the directory, so a second one is the named temporary. An unnamed
    // one can be seen only through the child's descriptors.
    const bool writing = WaitFor([&] {
      if (temporaries == PosixFileService::Temporaries::kNamed) return Names(dir.path()).size() > 1;
      return WritesUnnamedFileIn(child, dir.path());
    });
    ::kill(child, signal_number);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Checked after the child has been signalled and reaped, so a failed wait leaves no process
    // behind.
    EXPECT_TRUE(writing) << "the write was over before the signal";
    return status;
  }

  // Declared before list, which is initialised from it.
  TempDir dir;
  const fs::path list = dir / "List123.Txt";
  const std::string old_list = "old list\r\n";
  void SetUp() override { dir.WriteFile("List123.Txt", old_list); }
};

TEST_F(InterruptedWrite, NoKillLeavesAnUnnamedTemporaryFile) {
  if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc to watch the write through";
  // SIGKILL gives the process no chance to clean up. The kernel frees a file without a name when
  // its last descriptor closes, and the list has not been touched by then.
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
  // The signal may come before or after the rename, so both results are right: the 10 old bytes or
  // all 67,108,864 new ones. Any other size would be a partial list.
  const std::string now = dir.ReadFile("List123.Txt");
  EXPECT_TRUE(now == old_list || now.size() == 64u << 20) << "whole, old or new";
}

TEST_F(InterruptedWrite, ANamedTemporaryLeftBySigkillGoesWithTheNextWrite) {
  const int status = Interrupt(PosixFileService::Temporaries::kNamed, SIGKILL);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(Names(dir.path()).size(), 2u) << "the stray";
  EXPECT_EQ(dir.ReadFile("List123.Txt"), old_list);

  // Built after the kill, so the stray comes from before this run although it is only moments old;
  // no MakeOld is needed.
  PosixFileService next_run(PosixFileService::Temporaries::kNamed);
  ASSERT_FALSE(ReplaceFile(next_run, list, "new list\r\n"));
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"List123.Txt"});
}

}  // namespace
}  // namespace kaldrex
