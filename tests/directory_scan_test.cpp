/*
 * Tests the step from a directory on disk to a table of worksheet entries, mostly with real files
 * in temporary directories. The fixture makes its temporary directory the current one and fixes
 * today's date; Scan then replaces the fixture's table and date text, and tests look entries up by
 * real name because the shown name may be an alias. Other tests call the directory service itself,
 * for local days around a clock change, for the calls a visitor gets from worker threads, and for
 * changing directory. The last test compares scans of real worksheet folders with what the
 * standard library finds there, and skips itself when the folders are absent.
 */
#include "catalogue/directory_scan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/name_pattern.h"
#include "catalogue/short_names.h"
#include "platform/posix_directory_service.h"
#include "platform/system_date_service.h"
#include "support/alias_shape.h"
#include "support/fixed_date_service.h"
#include "support/scoped_time_zone.h"
#include "support/temp_dir.h"

namespace kaldrex {
namespace {

namespace fs = std::filesystem;
using testing::FixedDateService;
using testing::IsAlias;
using testing::ScopedCurrentDirectory;
using testing::ScopedTimeZone;
using testing::TempDir;

// Gives a scan whose listing fails outright, so a test can check that the error is passed on while
// today's text is still filled in.
class FailingDirectoryService : public DirectoryService {
 public:
  CurrentPath CurrentDirectory() override { return {"/", {}}; }
  std::error_code ChangeDirectory(const std::string&) override { return std::make_error_code(std::errc::io_error); }
  DirectoryListing ListDirectory(const std::string&, const std::function<bool(std::string_view)>&, const CancelToken*,
                                 ListingVisitor*) override {
    return {{}, std::make_error_code(std::errc::permission_denied)};
  }
};

// Sets a file's modification time to local noon of the given day.
void SetModifiedDay(const fs::path& file, int year, int month, int day) {
  std::tm local{};
  // std::tm counts years from 1900 and months from 0, so 5 March 1991 is held as 91, 2, 5.
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  // A daylight-saving shift of an hour at noon stays within the same day; near midnight it could
  // change the date under test.
  local.tm_hour = 12;
  // A negative value makes mktime work out whether summer time holds on that day.
  local.tm_isdst = -1;
  // utimensat takes the access time first and the modification time second. mktime normalises
  // local in place, and the second call gives the same moment from the normalised fields.
  const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
  // A failed ASSERT returns from this helper alone; the calling test carries on with the failure
  // recorded.
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

// Real names are unique within a directory, but a repeated one would be folded into its last entry
// here, so a test that must notice duplicates compares table.size() as well.
std::map<std::string, WorksheetEntry> ByRealName(const std::vector<WorksheetEntry>& table) {
  std::map<std::string, WorksheetEntry> by_real;
  for (const WorksheetEntry& entry : table) by_real[entry.RealName] = entry;
  return by_real;
}

TEST(NamePattern, MatchesPartByPartIgnoringCase) {
  struct Case {
    const char* Pattern;
    const char* Name;
    bool Matches;
  };
  // The last dot divides a name: "a.b.wk1" matches and "budget.wk1.bak" does not. A name without a
  // dot has an empty extension, which "*.*" accepts, while the pattern "*" has no extension part
  // and so refuses "a.b". A "?" at the end of a part may match nothing, as "A?.WK1" does with
  // "a.wk1".
  const Case cases[] = {
      {"*.Wk1", "BUDGET.WK1", true},
      {"*.Wk1", "budget.wk1", true},
      {"*.Wk1", "Long name.wK1", true},
      {"*.Wk1", "a.b.wk1", true},
      {"*.Wk1", "budget.wk12", false},
      {"*.Wk1", "budget.wk", false},
      {"*.Wk1", "budget.wk1.bak", false},
      {"*.Wk1", "wk1", false},
      {"*.Wk1", "budgetwk1", false},
      {"B*.WK1", "budget.wk1", true},
      {"B*.WK1", "abudget.wk1", false},
      {"?.WK1", "a.wk1", true},
      {"?.WK1", "ab.wk1", false},
      {"A?.WK1", "a.wk1", true},
      {"*.*", "noext", true},
      {"*", "noext", true},
      {"*", "a.b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesNamePattern(c.Pattern, c.Name), c.Matches) << c.Pattern << " " << c.Name;
}

class ScanInTempDir : public ::testing::Test {
 protected:
  TempDir dir;
  // Must stay below dir: members are built in the order they are declared, and this one needs
  // dir.path(). They are destroyed in reverse, so it goes before the directory it refers to.
  ScopedCurrentDirectory in_dir{dir.path()};
  PosixDirectoryService directories;
  FixedDateService dates{{2024, 7, 9}};
  std::vector<WorksheetEntry> table;
  std::string today;

  // On an error the ASSERT leaves Scan early, and table and today keep their earlier values.
  void Scan() {
    ScanResult scan = ScanWorksheets(directories, dates, kWorksheetPattern);
    ASSERT_FALSE(scan.Error);
    table = std::move(scan.Table);
    today = scan.TodayText;
  }
};

TEST_F(ScanInTempDir, EmptyDirectoryStillSetsToday) {
  // Three leftover entries show that a scan which finds nothing empties the table and does not
  // just add nothing to it.
  table.resize(3);
  dir.WriteFile("notes.txt", "x");
  Scan();
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(today, "07-09-24");

  FailingDirectoryService failing;
  const ScanResult failed = ScanWorksheets(failing, dates, kWorksheetPattern);
  // The listing's own error code comes through unchanged, with an empty table beside it.
  EXPECT_EQ(failed.Error, std::errc::permission_denied);
  EXPECT_TRUE(failed.Table.empty());
  EXPECT_EQ(failed.TodayText, "07-09-24");
}

TEST_F(ScanInTempDir, ListsRegularWorksheetsOnly) {
  // This name and the next differ in case alone, so the test needs a file system that tells them
  // apart. Sizes 100 and 101 show later which entry belongs to which file.
  dir.WriteFile("BUDGET.WK1", std::string(100, 'b'));
  dir.WriteFile("Budget.wk1", std::string(101, 'b'));
  dir.WriteFile("sales.wk1", std::string(7, 's'));
  dir.WriteFile("Mixed.Wk1", "");
  dir.WriteFile("quarterly report 1991.wk1", "q");
  dir.WriteFile("LOCKED.WK1", "locked");
  // A file without write permission must still be listed.
  fs::permissions(dir / "LOCKED.WK1", fs::perms::owner_read | fs::perms::group_read);
  // A link to a regular file counts as a worksheet under the link's own name, LINK.WK1.
  fs::create_symlink("sales.wk1", dir / "LINK.WK1");
  // Not worksheets, or not regular files, or hidden:
  dir.WriteFile(".hidden.wk1", "h");
  dir.WriteFile(".WK1", "h");
  dir.WriteFile("notes.txt", "n");
  dir.WriteFile("budget.wk1.bak", "n");
  dir.WriteFile("budget.wk12", "n");
  dir.WriteFile("wk1", "n");
  // From here on the names match the pattern and the type alone rules them out: a directory, a
  // FIFO, a link to a directory and a link whose target does not exist.
  fs::create_directory(dir / "SUBDIR.WK1");
  ASSERT_EQ(::mkfifo((dir / "PIPE.WK1").c_str(), 0644), 0);
  fs::create_symlink("SUBDIR.WK1", dir / "DIRLINK.WK1");
  fs::create_symlink("nowhere.wk1", dir / "DEAD.WK1");

  // An entry from an earlier catalogue, with IsNew false; the scan has to drop it, and the entries
  // checked below all have IsNew true.
  table = {WorksheetEntry{"OLD.WK1", "01-01-80", 1, "stale", false, "old.wk1"}};
  Scan();
  EXPECT_EQ(today, "07-09-24");
  const auto found = ByRealName(table);
  const std::set<std::string> expected_real = {
      "BUDGET.WK1", "Budget.wk1", "sales.wk1", "Mixed.Wk1", "quarterly report 1991.wk1", "LOCKED.WK1", "LINK.WK1"};
  std::set<std::string> real;
  for (const auto& [name, entry] : found) real.insert(name);
  EXPECT_EQ(real, expected_real);
  // The map would hide a file listed twice, so the table's own length is compared too.
  ASSERT_EQ(table.size(), expected_real.size());

  // These names fit the short form once in upper case and are not taken by another file, so upper
  // case is the whole change.
  const std::map<std::string, std::string> expected_names = {
      {"BUDGET.WK1", "BUDGET.WK1"}, {"sales.wk1", "SALES.WK1"}, {"Mixed.Wk1", "MIXED.WK1"},
      {"LOCKED.WK1", "LOCKED.WK1"}, {"LINK.WK1", "LINK.WK1"},
  };
  for (const auto& [real_name, name] : expected_names) EXPECT_EQ(found.at(real_name).Name, name);
  // In upper case this would be BUDGET.WK1, which another file already has exactly, so it gets an
  // alias built on its first five letters, BUDGE.
  EXPECT_TRUE(IsAlias(found.at("Budget.wk1").Name, "BUDGE", ".WK1"));
  EXPECT_TRUE(IsAlias(found.at("quarterly report 1991.wk1").Name, "QUART", ".WK1"));

  EXPECT_EQ(found.at("BUDGET.WK1").Size, 100);
  EXPECT_EQ(found.at("Budget.wk1").Size, 101);
  EXPECT_EQ(found.at("LINK.WK1").Size, 7);  // the target's
  EXPECT_EQ(found.at("Mixed.Wk1").Size, 0);
  std::set<std::string> names;
  for (const WorksheetEntry& entry : table) {
    EXPECT_TRUE(entry.IsNew);
    EXPECT_TRUE(entry.Description.empty());
    EXPECT_EQ(entry.Date.size(), 8u);
    names.insert(entry.Name);
  }
  // Shown names must be distinct, or two files could not be told apart in the catalogue.
  EXPECT_EQ(names.size(), table.size());

  // The same names at the next update; two fewer after two are removed.
  const auto before = found;
  fs::remove(dir / "sales.wk1");  // LINK.WK1 now dangles
  fs::remove(dir / "Mixed.Wk1");
  Scan();
  // Two files are removed but three entries go, because LINK.WK1 has lost its target: 7 - 3 = 4.
  ASSERT_EQ(table.size(), expected_real.size() - 3);
  // Budget.wk1 and the long name must get the same aliases again, although the files around them
  // have changed.
  for (const auto& [real_name, entry] : ByRealName(table)) EXPECT_EQ(entry.Name, before.at(real_name).Name);
}

TEST_F(ScanInTempDir, DatesAreTheLocalDayOfTheLastChange) {
  struct Case {
    const char* File;
    int Year, Month, Day;
    const char* Text;
  };
  // The text is month, day and two-digit year, each padded with a zero: 7 February 2004 gives
  // "02-07-04", and the year 2000 gives "00".
  const Case cases[] = {
      {"A.WK1", 1991, 3, 5, "03-05-91"},   {"B.WK1", 2004, 2, 7, "02-07-04"}, {"C.WK1", 2019, 11, 20, "11-20-19"},
      {"D.WK1", 1989, 12, 25, "12-25-89"}, {"E.WK1", 2000, 1, 1, "01-01-00"}, {"F.WK1", 1970, 1, 2, "01-02-70"},
  };
  for (const Case& c : cases) SetModifiedDay(dir.WriteFile(c.File, "x"), c.Year, c.Month, c.Day);
  fs::create_symlink("A.WK1", dir / "LINKA.WK1");
  Scan();
  const auto found = ByRealName(table);
  for (const Case& c : cases) EXPECT_EQ(found.at(c.File).Date, c.Text) << c.File;
  // The link itself was made just now, so this date can only come from its target, A.WK1.
  EXPECT_EQ(found.at("LINKA.WK1").Date, "03-05-91");
}

// Many files a day around a clock change, so the listing works out days once
// and reuses them: every date is still what localtime_r says.
TEST_F(ScanInTempDir, DatesAroundAClockChangeAreTheLocalDay) {
  // Central European time as a POSIX rule, where -1 means one hour east of UTC. Summer time starts
  // on the last Sunday of March, here 28 March 2021, at 02:00 local or 01:00 UTC, so that local
  // day lasts 23 hours.
  const ScopedTimeZone in_zone("CET-1CEST,M3.5.0,M10.5.0/3");
  std::map<std::string, std::time_t> modified;
  const std::time_t start = 1616803200;  // 2021-03-27 00:00 UTC, a day before the change
  // 48 hours in steps of 37 minutes make 78 files. Local midnight falls at 23:00 UTC before the
  // change and at 22:00 UTC after it, so a day worked out with a fixed offset would put some files
  // on the wrong date.
  for (std::time_t at = start; at < start + 2 * 24 * 60 * 60; at += 37 * 60) {
    const std::string name = "T" + std::to_string(modified.size()) + ".WK1";
    const timespec times[2] = {{at, 0}, {at, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.WriteFile(name, "x").c_str(), times, 0), 0);
    modified[name] = at;
  }
  // The service is called directly, so that whole CivilDate values are compared and not their
  // two-digit text.
  const DirectoryListing listing = directories.ListDirectory(
      ".", [](std::string_view) { return true; }, nullptr);
  ASSERT_FALSE(listing.Error);
  const std::vector<DirectoryEntry>& listed = listing.Entries;
  ASSERT_EQ(listed.size(), modified.size());
  for (const DirectoryEntry& entry : listed) {
    const std::time_t at = modified.at(entry.Name);
    std::tm local{};
    ASSERT_NE(::localtime_r(&at, &local), nullptr);
    EXPECT_EQ(entry.Modified, (CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday})) << entry.Name;
  }
}

// A visitor is told of every entry examined while the directory was read at
// most once, each worker's calls on that worker's thread, and Done on it
// last: what a visitor keeps for a thread can go with the thread.
class RecordingVisitor : public ListingVisitor {
 public:
  // Sizes the arrays that Examined and Done index by worker and place, so it has to run before
  // either. It takes no lock, unlike those two.
  void Prepare(std::size_t room, unsigned workers) override {
    Room = room;
    Threads.assign(workers, {});
    Told.assign(room, 0);
    DoneOn.assign(workers, {});
  }
  // The entry at index k of the batch has place first + k: three entries with first 10 count up
  // Told[10] to Told[12]. Workers may call at the same time, hence the lock.
  void Examined(unsigned worker, std::span<const DirectoryEntry> entries, std::size_t first) override {
    const std::lock_guard lock(Mutex);
    Threads[worker].insert(std::this_thread::get_id());
    for (std::size_t at = 0; at < entries.size(); ++at) {
      ++Told[first + at];
      // The test that uses this visitor writes nothing but regular files, so an entry without the
      // flag was handed over before its type was known.
      if (!entries[at].RegularFile) ++NotExamined;
    }
    if (DoneOn[worker]) ++AfterDone;
  }
  void Done(unsigned worker) noexcept override {
    const std::lock_guard lock(Mutex);
    DoneOn[worker] = std::this_thread::get_id();
  }

  std::mutex Mutex;
  std::size_t Room = 0;
  std::vector<std::set<std::thread::id>> Threads;
  std::vector<int> Told;
  // Empty until the worker's Done call, which is how Examined recognises a call that comes too
  // late.
  std::vector<std::optional<std::thread::id>> DoneOn;
  int NotExamined = 0;
  int AfterDone = 0;
};

TEST(DirectoryService, AVisitorHearsOfEachEntryOnceOnItsWorkersThread) {
  testing::TempDir dir;
  for (int i = 0; i < 3000; ++i) dir.WriteFile("F" + std::to_string(i) + ".WK1", "x");
  PosixDirectoryService directories(8);
  RecordingVisitor visitor;
  const DirectoryListing listing = directories.ListDirectory(
      dir.path().string(), [](std::string_view) { return true; }, nullptr, &visitor);
  ASSERT_FALSE(listing.Error);
  ASSERT_EQ(listing.Entries.size(), 3000u);
  ASSERT_EQ(listing.Positions.size(), 3000u);
  EXPECT_EQ(visitor.NotExamined, 0);
  EXPECT_EQ(visitor.AfterDone, 0);
  // Zero is allowed, as Room may be larger than the number of entries told; a count of two would
  // mean the same place was told twice.
  for (const int told : visitor.Told) EXPECT_LE(told, 1);
  for (std::size_t worker = 0; worker < visitor.Threads.size(); ++worker) {
    // A worker that was given no entries has no thread to compare, so nothing is asked of its Done
    // call.
    if (visitor.Threads[worker].empty()) continue;
    EXPECT_EQ(visitor.Threads[worker].size(), 1u) << "worker " << worker;
    ASSERT_TRUE(visitor.DoneOn[worker]) << "worker " << worker;
    EXPECT_EQ(*visitor.DoneOn[worker], *visitor.Threads[worker].begin()) << "worker " << worker;
  }
  // Positions name each entry's place as it was told.
  std::set<std::uint32_t> places(listing.Positions.begin(), listing.Positions.end());
  // A set as large as the listing means that no two entries share a place. The largest place is
  // then checked against Room, so an array sized in Prepare can be indexed by any of them.
  EXPECT_EQ(places.size(), 3000u);
  EXPECT_LT(*places.rbegin(), visitor.Room);
}

TEST(DirectoryService, CurrentDirectoryAndChange) {
  TempDir dir;
  fs::create_directory(dir / "sub");
  // Kept so that the test can go back at the end; the current directory belongs to the whole
  // process, not to this test.
  const fs::path start = fs::current_path();
  PosixDirectoryService directories;
  EXPECT_EQ(directories.CurrentDirectory().Path, start.string());
  ASSERT_FALSE(directories.ChangeDirectory((dir / "sub").string()));
  // The temporary path may itself contain symbolic links, so the resolved path is the one to
  // expect.
  EXPECT_EQ(directories.CurrentDirectory().Path, fs::canonical(dir / "sub").string());
  EXPECT_EQ(directories.ChangeDirectory("no such directory"), std::errc::no_such_file_or_directory);
  // A failed change must leave the current directory where it was.
  EXPECT_EQ(directories.CurrentDirectory().Path, fs::canonical(dir / "sub").string());
  ASSERT_FALSE(directories.ChangeDirectory(start.string()));
  EXPECT_EQ(directories.ListDirectory((dir / "missing").string(), [](std::string_view) { return true; }, nullptr).Error,
            std::errc::no_such_file_or_directory);
}

TEST(SystemDateService, TodayIsTheLocalDate) {
  SystemDateService dates;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  const CivilDate today = dates.Today();
  // now was read before Today(), so in the last minute of a day the two could fall on different
  // dates.
  if (local.tm_hour == 23 && local.tm_min == 59) GTEST_SKIP() << "too close to midnight";
  EXPECT_EQ(today, (CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}));
}

TEST(ScanRealFixtures, NamesAndSizes) {
  const fs::path root = KALDREX_REAL_FIXTURES;
  if (!fs::is_directory(root)) GTEST_SKIP() << "no real fixtures at " << root;
  PosixDirectoryService directories;
  FixedDateService dates{{1991, 3, 5}};
  int folders = 0;
  for (const auto& folder : fs::directory_iterator(root)) {
    if (!folder.is_directory()) continue;
    ++folders;
    SCOPED_TRACE(folder.path().string());
    std::map<std::string, std::int64_t> expected;
    for (const auto& file : fs::directory_iterator(folder)) {
      std::string extension = file.path().extension().string();
      // extension() is empty for a name such as ".WK1", so hidden files of that kind stay out of
      // the expected set, as they do in a scan.
      if (file.is_regular_file() && UpperCaseName(extension) == ".WK1")
        expected[file.path().filename().string()] = static_cast<std::int64_t>(file.file_size());
    }
    std::vector<WorksheetEntry> table;
    std::string today;
    {
      // ScanWorksheets is given no path and reads the current directory; the block ends the change
      // before the next folder.
      ScopedCurrentDirectory in_folder(folder.path());
      ScanResult scan = ScanWorksheets(directories, dates, kWorksheetPattern);
      ASSERT_FALSE(scan.Error);
      table = std::move(scan.Table);
      today = scan.TodayText;
    }
    EXPECT_EQ(today, "03-05-91");
    std::map<std::string, std::int64_t> found;
    for (const WorksheetEntry& entry : table) {
      found[entry.RealName] = entry.Size;
      if (FitsShortName(entry.RealName)) {
        EXPECT_EQ(entry.Name, UpperCaseName(entry.RealName));
      } else {
        // The last tilde is the one that belongs to the alias, as the real name may bring its own.
        // At most five characters stand before it, as in "QUART~".
        const std::size_t tilde = entry.Name.rfind('~');
        ASSERT_NE(tilde, std::string::npos) << entry.Name;
        EXPECT_TRUE(IsAlias(entry.Name, entry.Name.substr(0, tilde), ".WK1")) << entry.Name;
        EXPECT_LE(tilde, 5u);
        EXPECT_TRUE(FitsShortName(entry.Name));
      }
    }
    EXPECT_EQ(found, expected);
  }
  // Without this, a root that holds no folders would pass with nothing checked.
  EXPECT_GT(folders, 0);
}

}  // namespace
}  // namespace kaldrex
