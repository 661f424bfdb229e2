// An update and the other writers of its directory: a second update waits
// for the first and then gives up, a list saved by hand while the update ran
// is kept, a file system without locks is said once, and each failure names
// the file it is about and leaves no temporary behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/batch_mode.h"
#include "app/run_state.h"
#include "platform/posix_directory_service.h"
#include "platform/posix_file_service.h"
#include "platform/printer.h"
#include "support/forwarding_file_service.h"
#include "support/program_fixture.h"
#include "support/temp_dir.h"

namespace kaldrex {
namespace {

namespace fs = std::filesystem;
using testing::ForwardingFileService;
using testing::ProgramFixture;

constexpr std::uint8_t kEsc = 27;

// Time that passes only when the update sleeps; on_sleep(n) is called at its
// n-th sleep.
struct FakeTime {
  LockPatience::Clock::time_point Now{};
  int Sleeps = 0;
  std::function<void(int)> OnSleep;

  LockPatience Patience() {
    LockPatience patience;
    patience.Now = [this] { return Now; };
    patience.Sleep = [this](std::chrono::milliseconds length) {
      Now += length;
      if (OnSleep) OnSleep(++Sleeps);
    };
    return patience;
  }
};

struct BatchOutcome {
  int Status = -1;
  std::string Out;
  std::string Err;
};

bool ShowsText(const CellGrid& cells, std::string_view text) {
  for (int row = 0; row < 25; ++row)
    if (cells.RowText(row).find(text) != std::string::npos) return true;
  return false;
}

class UpdateOfAPair : public ::testing::Test {
 protected:
  UpdateOfAPair() {
    f.AddWorksheet("A.WK1", "Alpha");
    f.AddWorksheet("B.WK1", "Beta");
  }

  BatchOutcome Batch(FileService& files, bool complete = false) {
    const testing::ScopedCurrentDirectory inside(f.Dir.path());
    Services services{files, f.Directories, f.Dates, printer};
    RunState state;
    state.UpdateLockPatience = time.Patience();
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunBatchUpdate(services, state, complete, {out, err});
    return {status, out.str(), err.str()};
  }
  BatchOutcome Batch(bool complete = false) { return Batch(real, complete); }

  // Another update's hold on the lock.
  LockTry HoldLock() { return other.TryLock((f.Dir / ".List123.Lock").string()); }

  std::string NamesFile() const { return f.Dir.ReadFile(".List123.Names"); }
  std::string Dir() const { return f.Dir.path().string(); }
  // Every name in the directory but the worksheets.
  std::vector<std::string> OtherNames() const {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(f.Dir.path())) {
      const std::string name = item.path().filename();
      if (!name.ends_with(".WK1")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  const std::vector<std::string> kPair = {".List123.Lock", ".List123.Names", "List123.Txt"};

  ProgramFixture f;
  PosixFileService real;
  PosixFileService other;
  NoPrinter printer;
  FakeTime time;
};

TEST_F(UpdateOfAPair, ASecondUpdateWaitsForTheFirstAndGivesUpAfterTenSeconds) {
  struct Case {
    const char* what;
    int released_at_sleep;  // 0: never
    bool said_waiting;
    bool updated;
  };
  // Tries every 50 ms: sleep 10 is half a second in, 40 two seconds.
  for (const Case& c : {Case{"let go soon", 10, false, true}, Case{"let go after a while", 40, true, true},
                        Case{"never let go", 0, true, false}}) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Batch().Status, 0);
    f.AddWorksheet("C.WK1", "Gamma");
    const std::string list = f.ListFile();
    const std::string names = NamesFile();
    LockTry held = HoldLock();
    ASSERT_FALSE(held.Error);
    time.Sleeps = 0;
    time.OnSleep = [&](int sleep) {
      if (sleep == c.released_at_sleep) held.Lock.reset();
      // Nothing is read or written while it waits.
      EXPECT_EQ(f.ListFile(), list);
    };
    const BatchOutcome outcome = Batch();
    time.OnSleep = nullptr;
    const std::string waiting = "kaldrex: waiting for another update of " + Dir() + "\n";
    if (c.updated) {
      EXPECT_EQ(outcome.Status, 0);
      EXPECT_EQ(outcome.Err, c.said_waiting ? waiting : "");
      EXPECT_NE(f.ListFile().find("Gamma"), std::string::npos);
    } else {
      EXPECT_EQ(outcome.Status, 1);
      EXPECT_EQ(outcome.Err, waiting + "kaldrex: another update of " + Dir() + " is running\n");
      EXPECT_EQ(time.Sleeps, 200) << "ten seconds";
      EXPECT_EQ(f.ListFile(), list);
      EXPECT_EQ(NamesFile(), names);
    }
    EXPECT_EQ(OtherNames(), kPair) << "no temporary left";
    fs::remove(f.Dir / "C.WK1");
  }
}

TEST_F(UpdateOfAPair, OnScreenAnUpdateThatFindsAnotherSaysSoAndGoesBackToTheList) {
  ASSERT_EQ(Batch().Status, 0);
  const std::string list = f.ListFile();
  f.AddWorksheet("A.WK1", "Changed");
  const LockTry held = HoldLock();
  ASSERT_FALSE(held.Error);
  std::optional<CellGrid> while_waiting;
  time.OnSleep = [&](int sleep) {
    if (sleep == 100) while_waiting = f.Screen.Console.Cells();
  };
  f.State.UpdateLockPatience = time.Patience();
  f.Backend.PushKeys(
      "uc"
      "x");
  f.Backend.PushKey(kEsc);
  ASSERT_EQ(f.Run(), 0);
  EXPECT_EQ(f.Backend.KeysLeft(), 0u);
  ASSERT_TRUE(while_waiting);
  EXPECT_TRUE(ShowsText(*while_waiting, "Updating Directory Now"));
  EXPECT_TRUE(ShowsText(*while_waiting, "Waiting for another update..."));
  ASSERT_GE(f.Backend.KeyScreens.size(), 4u);
  const CellGrid& notice = f.Backend.KeyScreens[2];
  EXPECT_TRUE(ShowsText(notice, "Update Not Made"));
  EXPECT_TRUE(ShowsText(notice, "Another update of"));
  EXPECT_TRUE(ShowsText(notice, Dir().substr(0, 70)));
  EXPECT_EQ(ProgramFixture::Text(f.Backend.KeyScreens[3], 1, 1, 14), "A        Alpha") << "the list as it was";
  EXPECT_EQ(f.ListFile(), list);
}

// Tells the lock as a file system would that cannot lock, or a directory
// where the lock file cannot be made.
class NoLocks : public ForwardingFileService {
 public:
  NoLocks(FileService& inner, std::errc error) : ForwardingFileService(inner), Error_(std::make_error_code(error)) {}
  LockTry TryLock(const std::string&) override { return {nullptr, Error_}; }

 private:
  std::error_code Error_;
};

TEST_F(UpdateOfAPair, WithoutLocksTheUpdateGoesOnAndSaysSoOnce) {
  // EBADF: an exclusive lock on a lock file opened only for reading, as on NFS.
  for (const std::errc error : {std::errc::no_lock_available, std::errc::operation_not_supported,
                                std::errc::bad_file_descriptor, std::errc::permission_denied}) {
    const std::string reason = std::make_error_code(error).message();
    SCOPED_TRACE(reason);
    NoLocks files(real, error);
    const BatchOutcome outcome = Batch(files);
    EXPECT_EQ(outcome.Status, 0);
    EXPECT_EQ(outcome.Out, "2 worksheets: 2 read, 0 kept, 0 dropped\n");
    // A lock file that cannot be made is no news: a write there fails too, and says why.
    EXPECT_EQ(outcome.Err, error == std::errc::permission_denied ? ""
                                                                 : "kaldrex: cannot lock .List123.Lock in " + Dir() +
                                                                       ": " + reason + "; updating without a lock\n");
    EXPECT_NE(f.ListFile().find("Alpha"), std::string::npos);
    fs::remove(f.Dir / "List123.Txt");
  }
}

// Saves a hand edit of the list (or makes one where there was none) just
// before the update looks at the list for the last time.
class EditsTheListMeanwhile : public ForwardingFileService {
 public:
  EditsTheListMeanwhile(FileService& inner, const testing::TempDir& dir, std::string edit)
      : ForwardingFileService(inner), Dir_(dir), Edit_(std::move(edit)) {}
  IdentifiedFile Identify(const std::string& name) override {
    if (++Calls_ == EditAt) Dir_.WriteFile("List123.Txt", Edit_);
    return ForwardingFileService::Identify(name);
  }
  int EditAt = 1;

 private:
  const testing::TempDir& Dir_;
  std::string Edit_;
  int Calls_ = 0;
};

TEST_F(UpdateOfAPair, AListSavedByHandWhileTheUpdateRanIsKept) {
  struct Case {
    const char* what;
    bool list_before;
    bool complete;
  };
  for (const Case& c : {Case{"incremental", true, false}, Case{"complete", true, true},
                        Case{"complete, where there was no list", false, true}}) {
    SCOPED_TRACE(c.what);
    fs::remove(f.Dir / "List123.Txt");
    fs::remove(f.Dir / ".List123.Names");
    if (c.list_before) {
      ASSERT_EQ(Batch().Status, 0);
    }
    const std::string names = c.list_before ? NamesFile() : "";
    f.AddWorksheet("C.WK1", "Gamma");
    const std::string edit =
        "A        Alpha by hand" + std::string(28, ' ') + "   12-22-26     310\r\n/x\r\n12-22-26\r\n";
    EditsTheListMeanwhile files(real, f.Dir, edit);
    // A complete update looks once as it begins, and once before the rename.
    files.EditAt = c.complete ? 2 : 1;
    const BatchOutcome outcome = Batch(files, c.complete);
    EXPECT_EQ(outcome.Status, 1);
    EXPECT_EQ(outcome.Err,
              "kaldrex: List123.Txt in " + Dir() + " was changed while the update ran; nothing was written\n");
    EXPECT_EQ(f.ListFile(), edit);
    if (c.list_before) {
      EXPECT_EQ(NamesFile(), names) << "the names of the list that is there";
    } else {
      EXPECT_FALSE(fs::exists(f.Dir / ".List123.Names"));
    }
    EXPECT_EQ(OtherNames().back(), "List123.Txt");
    for (const std::string& name : OtherNames()) EXPECT_FALSE(name.ends_with(".tmp")) << name;
    fs::remove(f.Dir / "C.WK1");
  }
  // The next update carries the hand edit over.
  ASSERT_EQ(Batch().Status, 0);
  EXPECT_NE(f.ListFile().find("Alpha by hand"), std::string::npos);
}

TEST_F(UpdateOfAPair, OnScreenAChangedListIsReportedAndShown) {
  ASSERT_EQ(Batch().Status, 0);
  const std::string edit =
      "A        Alpha by hand" + std::string(28, ' ') + "   12-22-26     310\r\n/x\r\n12-22-26\r\n";
  EditsTheListMeanwhile files(real, f.Dir, edit);
  f.AddWorksheet("C.WK1", "Gamma");
  Services services{files, f.Directories, f.Dates, f.Printer};
  f.Backend.PushKeys(
      "ui"
      "x");
  f.Backend.PushKey(kEsc);
  {
    const testing::ScopedCurrentDirectory inside(f.Dir.path());
    f.State.StartDir = f.Dir.path().parent_path().string();
    ASSERT_EQ(RunProgram(f.Screen, services, f.State), 0);
  }
  ASSERT_GE(f.Backend.KeyScreens.size(), 4u);
  const CellGrid& notice = f.Backend.KeyScreens[2];
  EXPECT_TRUE(ShowsText(notice, "List Changed"));
  EXPECT_TRUE(ShowsText(notice, "was changed while the update ran."));
  EXPECT_EQ(ProgramFixture::Text(f.Backend.KeyScreens[3], 1, 1, 22), "A        Alpha by hand");
  EXPECT_EQ(f.ListFile(), edit);
}

TEST_F(UpdateOfAPair, ANamesFileThatCannotBeReplacedIsNamedAndTheListStays) {
  ASSERT_EQ(Batch().Status, 0);
  const std::string list = f.ListFile();
  fs::remove(f.Dir / ".List123.Names");
  fs::create_directory(f.Dir / ".List123.Names");
  f.Dir.WriteFile(".List123.Names/inside", "keeps the directory from being replaced");
  f.AddWorksheet("C.WK1", "Gamma");
  // A complete update, as an incremental one stops already at a names file it
  // cannot read.
  const BatchOutcome outcome = Batch(/*complete=*/true);
  EXPECT_EQ(outcome.Status, 1);
  EXPECT_EQ(outcome.Err, "kaldrex: .List123.Names could not be written in " + Dir() +
                             ": Is a directory; List123.Txt is left as it was\n");
  EXPECT_EQ(f.ListFile(), list);
  EXPECT_EQ(OtherNames(), kPair) << "no temporary left";

  f.Backend.PushKeys(
      "uc"
      "x");
  f.Backend.PushKey(kEsc);
  ASSERT_EQ(f.Run(), 0);
  ASSERT_GE(f.Backend.KeyScreens.size(), 3u);
  EXPECT_TRUE(ShowsText(f.Backend.KeyScreens[2], "Names Not Written"));
  EXPECT_TRUE(ShowsText(f.Backend.KeyScreens[2], ".List123.Names could not be written in"));
  EXPECT_EQ(f.ListFile(), list);
}

}  // namespace
}  // namespace kaldrex
