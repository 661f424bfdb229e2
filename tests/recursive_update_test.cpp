// The recursive modes over a tree: every directory updated exactly as an
// update in it would, side by side or alone; reports in the walk's order;
// failures told on one line while the walk goes on; symbolic links, other
// file systems and second sightings of a directory left alone.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/batch_mode.h"
#include "app/export_mode.h"
#include "app/recursive_update.h"
#include "platform/exit_status.h"
#include "platform/posix_directory_service.h"
#include "platform/posix_directory_tree.h"
#include "platform/posix_file_service.h"
#include "support/fixed_date_service.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/worksheet_writer.h"

namespace kaldrex {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

void Sheet(const fs::path& file, const std::string& label) {
  fs::create_directories(file.parent_path());
  testing::WriteWorksheetFile(file, testing::TypicalWorksheet(label));
}

// Small directories, one with enough worksheets for every thread, one with
// other formats only, a hidden one, and one whose worksheets are gone.
void MakeTree(const fs::path& root) {
  Sheet(root / "A.WK1", "root a");
  Sheet(root / "b.wk1", "root b");
  for (int i = 0; i < 70; ++i) Sheet(root / "big" / ("S" + std::to_string(i) + ".WK1"), "big " + std::to_string(i));
  for (int d = 0; d < 6; ++d)
    for (int i = 0; i <= d % 3; ++i)
      Sheet(root / ("small" + std::to_string(d)) / ("F" + std::to_string(i) + ".WK1"), "small " + std::to_string(d));
  Sheet(root / "small1" / "deep" / "er" / "D.WK1", "deep");
  Sheet(root / "Upper" / "U.WK1", "upper");  // before every lower-case name
  fs::create_directories(root / "formats");
  testing::WriteWorksheetFile(root / "formats" / "Q.WQ1", std::string("\x00\x00\x02\x00\x20\x51\x01\x00\x00\x00", 10));
  Sheet(root / ".hidden" / "H.WK1", "hidden");
  fs::create_directories(root / "kept");
  std::ofstream(root / "kept" / "List123.Txt", std::ios::binary) << "GONE     Went away\r\n/x\r\n01-01-01\r\n";
}

// Every file of the tree and the bytes of its catalogues.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    const std::string name = item.path().filename();
    std::string bytes;
    if (name == "List123.Txt" || name == ".List123.Names") {
      std::ifstream in(item.path(), std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    files[fs::relative(item.path(), root)] = bytes;
  }
  return files;
}

struct TreeRun {
  int Status = -1;
  std::string Out;
  std::string Err;
};

TreeRun UpdateTree(const fs::path& root, unsigned threads, bool complete = false) {
  const testing::ScopedCurrentDirectory inside(root);
  PosixFileService files;
  PosixDirectoryTree tree(files);
  RunState state;
  state.Threads = threads;
  state.NamedDir = root.string();
  std::ostringstream out, err;
  TreeRun run;
  testing::FixedDateService dates;
  run.Status = RunRecursiveUpdate(tree, dates, state, complete, BatchOutput{out, err});
  run.Out = out.str();
  run.Err = err.str();
  return run;
}

// --update in each directory that holds worksheets, in the walk's order.
std::string UpdateEachDirectory(const fs::path& root, const std::vector<std::string>& directories) {
  std::string summaries;
  for (const std::string& relative : directories) {
    const testing::ScopedCurrentDirectory inside(root / relative);
    PosixFileService files;
    PosixDirectoryService listing;
    testing::FixedDateService dates;
    NoPrinter printer;
    Services services{files, listing, dates, printer};
    RunState state;
    std::ostringstream out, err;
    EXPECT_EQ(RunBatchUpdate(services, state, false, BatchOutput{out, err}), 0) << relative << ": " << err.str();
    summaries += out.str();
  }
  return summaries;
}

std::string Reports(const fs::path& root, const std::vector<std::string>& directories, bool recursive) {
  const int out = ::memfd_create("report", MFD_CLOEXEC);
  std::ostringstream err;
  if (recursive) {
    const testing::ScopedCurrentDirectory inside(root);
    PosixFileService files;
    PosixDirectoryTree tree(files);
    EXPECT_EQ(RunRecursiveReport(tree, root.string(), ReportForm::kPrinterBytes, out, err), 0) << err.str();
  }
  for (const std::string& relative : recursive ? std::vector<std::string>{} : directories) {
    const testing::ScopedCurrentDirectory inside(root / relative);
    PosixFileService files;
    PosixDirectoryService listing;
    EXPECT_EQ(RunBatchReport(files, listing, relative, ReportForm::kPrinterBytes, out, err), 0) << err.str();
  }
  std::string bytes(static_cast<std::size_t>(::lseek(out, 0, SEEK_END)), '\0');
  EXPECT_EQ(::pread(out, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  ::close(out);
  return bytes;
}

TEST(RecursiveUpdate, UpdatesEveryDirectoryExactlyAsAnUpdateInItWould) {
  const std::vector<std::string> with_worksheets = {".",      "Upper",  "big",    "small0", "small1", "small1/deep/er",
                                                    "small2", "small3", "small4", "small5"};
  TempDir base;
  const fs::path root = base / "tree";
  MakeTree(root);
  UpdateEachDirectory(root, with_worksheets);
  const std::map<std::string, std::string> one_by_one = Snapshot(root);
  std::vector<std::string> with_lists = with_worksheets;
  with_lists.insert(with_lists.begin() + 3, "kept");  // after big, before small0
  const std::string reports = Reports(root, with_lists, false);

  fs::remove_all(root);
  MakeTree(root);
  const TreeRun first = UpdateTree(root, 4);
  EXPECT_EQ(first.Status, 0) << first.Err;
  EXPECT_EQ(first.Err, "");
  EXPECT_EQ(first.Out, "10 directories updated, 0 failed; 86 worksheets: 86 read, 0 kept, 0 dropped\n");
  EXPECT_EQ(Snapshot(root), one_by_one) << "the same files, byte for byte, and none elsewhere";
  EXPECT_EQ(Reports(root, {}, true), reports);

  // Changes everywhere, then an incremental update each way from the same state.
  Sheet(root / "small2" / "NEW.WK1", "new");
  fs::remove(root / "big" / "S7.WK1");
  Sheet(root / "A.WK1", "root a, changed");
  fs::rename(root / "small4", root / "moved");
  const fs::path saved = base / "saved";
  fs::copy(root, saved, fs::copy_options::recursive);
  std::vector<std::string> now = with_worksheets;
  now.erase(now.begin() + 8);
  now.push_back("moved");
  const std::string summaries = UpdateEachDirectory(root, now);
  const std::map<std::string, std::string> incremental = Snapshot(root);
  fs::remove_all(root);
  fs::rename(saved, root);
  const TreeRun second = UpdateTree(root, 1);
  EXPECT_EQ(second.Status, 0) << second.Err;
  EXPECT_EQ(second.Out, "10 directories updated, 0 failed; 86 worksheets: 1 read, 85 kept, 1 dropped\n");
  EXPECT_EQ(Snapshot(root), incremental);
  EXPECT_NE(summaries.find("1 read"), std::string::npos);
}

// Asks for a stop when the third directory's update looks at the date.
class StopsAtTheThirdDirectory : public DateService {
 public:
  explicit StopsAtTheThirdDirectory(CancelToken& cancel) : Cancel_(cancel) {}
  CivilDate Today() override {
    if (++Calls_ == 3) Cancel_.Request();
    return {2026, 12, 22};
  }

 private:
  CancelToken& Cancel_;
  int Calls_ = 0;
};

// Ctrl-C during a walk: the directories done stay done, the one in hand and
// those after it are left as they were, and nothing more is said.
TEST(RecursiveUpdate, AStopEndsTheWalkLeavingTheDirectoryInHandAsItWas) {
  TempDir base;
  for (const char* dir : {"a", "b", "c", "d"}) Sheet(base / dir / "S.WK1", dir);
  const testing::ScopedCurrentDirectory inside(base.path());
  PosixFileService files;
  PosixDirectoryTree tree(files);
  RunState state;
  state.Threads = 1;  // one directory after another, so the one in hand is known
  state.NamedDir = base.path().string();
  StopsAtTheThirdDirectory dates(state.Cancel);
  std::ostringstream out, err;
  EXPECT_EQ(RunRecursiveUpdate(tree, dates, state, false, BatchOutput{out, err}), kExitStatusBreak);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "");
  for (const char* dir : {"a", "b"}) EXPECT_TRUE(fs::exists(base / dir / "List123.Txt")) << dir;
  for (const char* dir : {"c", "d"}) EXPECT_FALSE(fs::exists(base / dir / "List123.Txt")) << dir;
  for (const auto& item : fs::recursive_directory_iterator(base.path()))
    EXPECT_FALSE(item.path().filename().string().ends_with(".tmp")) << item.path();
}

TEST(RecursiveUpdate, ATreeWithoutWorksheetsIsOneMessage) {
  TempDir base;
  fs::create_directories(base / "a" / "b");
  testing::WriteWorksheetFile(base / "a" / "NOTES.WQ1", "not catalogued");
  const TreeRun run = UpdateTree(base.path(), 2);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "kaldrex: no worksheet files (*.WK1) found in " + base.path().string() + " or below\n");
  EXPECT_FALSE(fs::exists(base / "a" / ".List123.Lock")) << "no lock where there is nothing to update";
}

// A bad worksheet in one branch, a directory that cannot be read in another,
// symbolic links back up the tree: each failure on a line of its own, the
// other directories updated all the same, whatever the number of threads.
TEST(RecursiveUpdate, FailuresAreToldOnOneLineAndTheWalkGoesOn) {
  if (const std::string problem = testing::UnprivilegedRunProblem(); !problem.empty()) GTEST_SKIP() << problem;
  TempDir base;
  const fs::path root = base / "tree";
  Sheet(root / "A.WK1", "a");
  Sheet(root / "bad" / "good.wk1", "good");
  testing::WriteWorksheetFile(root / "bad" / "budget.wk1", std::string("\x00\x00\x02\x00\x06\x04\x0F\x00", 8));
  Sheet(root / "closed" / "C.WK1", "c");
  Sheet(root / "sub" / "S.WK1", "s");
  Sheet(root / "z" / "Z.WK1", "z");
  fs::create_directory_symlink(".", root / "loop");
  fs::create_directory_symlink("..", root / "sub" / "up");
  for (const auto& item : fs::recursive_directory_iterator(base.path()))
    if (item.is_directory() && !item.is_symlink()) fs::permissions(item.path(), fs::perms::all);
  fs::permissions(base.path(), fs::perms::all);
  fs::permissions(root / "closed",
                  fs::perms::owner_exec | fs::perms::owner_write | fs::perms::others_exec | fs::perms::others_write);

  std::string first_out, first_err;
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(threads);
    for (const char* name : {"List123.Txt", ".List123.Names", ".List123.Lock"})
      for (const char* dir : {".", "sub", "z"}) fs::remove(root / dir / name);
    const testing::ProcessResult run = testing::RunProgramBinary(
        {"--update", "-r", root.string()}, {.Unprivileged = true, .Environment = {{"KALDREX_THREADS", threads}}});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "kaldrex: " + root.string() +
                           "/bad: budget.wk1: ends too soon (run-time error 100); left as it was\n"
                           "kaldrex: " +
                           root.string() + "/closed: cannot read the directory: Permission denied; left as it was\n");
    EXPECT_EQ(run.Out, "3 directories updated, 2 failed; 3 worksheets: 3 read, 0 kept, 0 dropped\n");
    for (const char* dir : {".", "sub", "z"}) EXPECT_TRUE(fs::exists(root / dir / "List123.Txt")) << dir;
    EXPECT_FALSE(fs::exists(root / "bad" / "List123.Txt"));
    if (first_out.empty()) {
      first_out = run.Out;
      first_err = run.Err;
    }
    EXPECT_EQ(run.Out, first_out);
    EXPECT_EQ(run.Err, first_err);
  }
  // The export goes on past them the same way, and counts the bad worksheet a failure.
  const testing::ProcessResult exported =
      testing::RunProgramBinary({"--export", "csv", "-r", root.string()}, {.Unprivileged = true});
  EXPECT_EQ(exported.Status, 1);
  EXPECT_EQ(exported.Err, "kaldrex: cannot read directory " + root.string() + "/closed: Permission denied\n");
  for (const char* path :
       {"\r\nA.WK1,", "\r\nbad/budget.wk1,WK1,", "\r\nbad/good.wk1,", "\r\nsub/S.WK1,", "\r\nz/Z.WK1,"})
    EXPECT_NE(exported.Out.find(path), std::string::npos) << path;
}

// What a child in a mount namespace of its own found wrong, or why it could
// not make one: the test's mounts go with it, whatever happens.
std::string InPrivateMounts(const std::function<std::string()>& check, bool& could_not) {
  int report[2];
  if (::pipe(report) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    std::string said;
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    bool ready = ::unshare(CLONE_NEWNS) == 0;
    if (!ready && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
      // As an ordinary user: the superuser of a user namespace of its own.
      std::ofstream("/proc/self/setgroups") << "deny";
      std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
      std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
      ready = true;
    }
    // Private, so that no mount made here is seen outside.
    if (ready) ready = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    said = ready ? check() : "SKIP: no mount namespace of its own here: " + std::string(std::strerror(errno));
    (void)!::write(report[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(report[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  could_not = said.starts_with("SKIP: ");
  return said;
}

TEST(RecursiveUpdate, NeverLeavesTheRootsFileSystemNorWalksADirectoryTwice) {
  TempDir base;
  const fs::path root = base.path();
  Sheet(root / "A.WK1", "a");
  Sheet(root / "shared" / "X.WK1", "x");
  fs::create_directories(root / "mnt");
  fs::create_directories(root / "zz");
  bool could_not = false;
  const std::string wrong = InPrivateMounts(
      [&]() -> std::string {
        if (::mount("kaldrex-test", (root / "mnt").c_str(), "tmpfs", 0, nullptr) != 0)
          return "SKIP: no tmpfs to mount: " + std::string(std::strerror(errno));
        // The same directory again, under another name: a bind mount.
        if (::mount((root / "shared").c_str(), (root / "zz").c_str(), nullptr, MS_BIND, nullptr) != 0)
          return "SKIP: no bind mount: " + std::string(std::strerror(errno));
        Sheet(root / "mnt" / "M.WK1", "on another file system");
        std::string said;
        const TreeRun run = UpdateTree(root, 2);
        if (run.Out != "2 directories updated, 0 failed; 2 worksheets: 2 read, 0 kept, 0 dropped\n")
          said += "update said: " + run.Out + run.Err;
        if (fs::exists(root / "mnt" / "List123.Txt")) said += "the other file system was updated; ";
        const testing::ScopedCurrentDirectory inside(root);
        const int out = ::memfd_create("export", MFD_CLOEXEC);
        PosixFileService files;
        PosixDirectoryTree tree(files);
        std::ostringstream err;
        if (RunExport(tree, root.string(), ExportForm::kCsv, true, 2, out, err) != 0) said += "export failed; ";
        std::string exported(static_cast<std::size_t>(::lseek(out, 0, SEEK_END)), '\0');
        (void)!::pread(out, exported.data(), exported.size(), 0);
        if (exported.find("mnt/") != std::string::npos) said += "the export entered the mount; ";
        if (exported.find("shared/X.WK1") == std::string::npos || exported.find("zz/") != std::string::npos)
          said += "the shared directory is not there once: " + exported;
        return said;
      },
      could_not);
  if (could_not) GTEST_SKIP() << wrong.substr(6);
  EXPECT_EQ(wrong, "");
}

}  // namespace
}  // namespace kaldrex
