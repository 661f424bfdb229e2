// The list file and the printer file as the real program meets them: a FIFO
// or device is never waited on, a list that cannot be read is never replaced
// by an incremental update, and reading a list takes memory in proportion to
// its size whatever its lines look like. Each run is a child process with a
// time limit, so nothing here can hang the suite.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fifo.h"
#include "support/program_fixture.h"
#include "support/sanitizers.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace kaldrex {
namespace {

namespace fs = std::filesystem;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::RunProgramBinary;

using testing::kWellInTime;
const std::string kEscape = "\x1B";

class ListFileSafety : public ::testing::Test {
 protected:
  ListFileSafety() {
    f.AddWorksheet("BUDGET.WK1", "Budget 1991");
    f.AddWorksheet("sales.wk1", "Sales plan");
  }
  ProcessResult Run(std::vector<std::string> arguments, ProcessOptions options = {}) {
    arguments.push_back(f.Dir.path().string());
    if (options.TimeoutSeconds == ProcessOptions{}.TimeoutSeconds) options.TimeoutSeconds = kWellInTime;
    ProcessResult result = RunProgramBinary(arguments, options);
    EXPECT_FALSE(result.TimedOut) << "waited on something";
    return result;
  }
  // The full-screen program on a terminal, ESC typed again and again: any
  // notice, then the list-not-found prompt, then the program end.
  ProcessResult RunOnScreen(ProcessOptions options = {}) {
    options.OnTerminal = true;
    options.TerminalRepeat = kEscape;
    return Run({}, options);
  }
  fs::path List() const { return f.Dir / "List123.Txt"; }

  testing::ProgramFixture f;
};

TEST_F(ListFileSafety, AFifoListFileIsNeverWaitedOnInAnyMode) {
  const testing::Fifo fifo(List());
  const ProcessResult report = Run({"--report"});
  EXPECT_EQ(report.Status, 1);
  EXPECT_NE(report.Err.find("cannot read List123.Txt in"), std::string::npos) << report.Err;
  EXPECT_NE(report.Err.find("not a regular file"), std::string::npos) << report.Err;

  const ProcessResult update = Run({"--update"});
  EXPECT_EQ(update.Status, 1);
  EXPECT_NE(update.Err.find("not a regular file"), std::string::npos) << update.Err;
  EXPECT_TRUE(fs::is_fifo(List())) << "an incremental update leaves what it could not read";

  const ProcessResult screen = RunOnScreen();
  EXPECT_EQ(screen.Status, 0);
  EXPECT_NE(screen.Out.find("List Not Read"), std::string::npos);
  EXPECT_NE(screen.Out.find("not a regular file"), std::string::npos);
  EXPECT_TRUE(fs::is_fifo(List()));

  // A complete update is asked to build the list: it may replace the FIFO.
  const ProcessResult complete = Run({"--update", "--complete"});
  EXPECT_EQ(complete.Status, 0) << complete.Err;
  EXPECT_TRUE(fs::is_regular_file(List()));
}

TEST_F(ListFileSafety, APrinterPipeWithoutAReaderEndsTheStartAtOnce) {
  const testing::Fifo fifo(f.Dir / "printer");
  const ProcessResult result = Run({"--printer", fifo.path().string()}, {.OnTerminal = true});
  EXPECT_EQ(result.Status, 1);
  EXPECT_NE(result.Out.find("cannot open " + fifo.path().string() + ": it is a pipe that no program reads from"),
            std::string::npos)
      << result.Out;
}

TEST_F(ListFileSafety, AListThatCannotBeReadIsLeftAsItWasByAnIncrementalUpdate) {
  if (const std::string problem = testing::UnprivilegedRunProblem(); !problem.empty()) GTEST_SKIP() << problem;
  ASSERT_EQ(Run({"--update"}).Status, 0);
  const std::string stored = f.ListFile();
  // The directory is open to the user the program runs as; the list is not.
  fs::permissions(f.Dir.path(), fs::perms::all);
  fs::permissions(List(), fs::perms::none);
  const mode_t umask_was = ::umask(022);
  const ProcessOptions unprivileged{.Unprivileged = true};

  const ProcessResult update = Run({"--update"}, unprivileged);
  EXPECT_EQ(update.Status, 1);
  EXPECT_NE(update.Err.find("cannot read List123.Txt in " + f.Dir.path().string() + ": Permission denied"),
            std::string::npos)
      << update.Err;
  EXPECT_EQ(fs::status(List()).permissions(), fs::perms::none);
  fs::permissions(List(), fs::perms::owner_read, fs::perm_options::add);
  EXPECT_EQ(f.ListFile(), stored);
  fs::permissions(List(), fs::perms::none);

  const ProcessResult report = Run({"--report"}, unprivileged);
  EXPECT_EQ(report.Status, 1);
  EXPECT_NE(report.Err.find("Permission denied"), std::string::npos) << report.Err;

  // A complete update builds it anew, with the usual permissions: a copy of
  // the old ones would leave the new list unreadable too.
  const ProcessResult complete = Run({"--update", "--complete"}, unprivileged);
  EXPECT_EQ(complete.Status, 0) << complete.Err;
  EXPECT_EQ(fs::status(List()).permissions(), static_cast<fs::perms>(0644));
  EXPECT_EQ(Run({"--report"}, unprivileged).Status, 0);
  ::umask(umask_was);
}

TEST_F(ListFileSafety, AFileSizeLimitIsAFailedWriteThatLeavesTheListWhole) {
  ASSERT_EQ(Run({"--update"}).Status, 0);
  const std::string stored = f.ListFile();
  for (int i = 0; i < 50; ++i) f.AddWorksheet("MORE" + std::to_string(i) + ".WK1", "more");
  const ProcessResult limited = Run({"--update"}, {.FileSizeLimit = 1024});
  EXPECT_EQ(limited.Status, 1);
  EXPECT_NE(limited.Err.find("could not be written in " + f.Dir.path().string() + ": File too large"),
            std::string::npos)
      << limited.Err;
  EXPECT_EQ(f.ListFile(), stored);
  for (const auto& item : fs::directory_iterator(f.Dir.path()))
    EXPECT_FALSE(item.path().filename().string().ends_with(".tmp")) << item.path();
}

TEST_F(ListFileSafety, AnUpdateRemovesTheTemporariesKilledRunsLeftOfBothItsFiles) {
  const std::vector<std::string> strays = {".List123.Txt.123.tmp", "..List123.Names.456.tmp"};
  const std::vector<std::string> others = {".List123.Txt.x.tmp", ".Other.1.tmp", ".hidden.wk1"};
  const timespec an_hour_ago{::time(nullptr) - 3600, 0};
  const timespec times[2] = {an_hour_ago, an_hour_ago};
  const auto leave = [&](const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      f.Dir.WriteFile(name, "left behind");
      ASSERT_EQ(::utimensat(AT_FDCWD, (f.Dir / name).c_str(), times, 0), 0);
    }
  };
  leave(others);
  // Incremental, then complete: each run sweeps for both the names file and the list.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--update"}, std::vector<std::string>{"--update", "--complete"}}) {
    leave(strays);
    ASSERT_EQ(Run(arguments).Status, 0) << arguments.size();
    for (const std::string& name : strays) EXPECT_FALSE(fs::exists(f.Dir / name)) << name;
    for (const std::string& name : others) EXPECT_TRUE(fs::exists(f.Dir / name)) << name;
  }
}

// The degenerate list files: bare line feeds, one line without an end, NULs,
// and a short name on every line.
std::string DegenerateList(int kind, std::size_t size) {
  switch (kind) {
    case 0:
      return std::string(size, '\n');
    case 1:
      return std::string(size, 'x');
    case 2:
      return std::string(size, '\0');
    default: {
      std::string bytes;
      bytes.reserve(size);
      while (bytes.size() < size) bytes += "A\n";
      return bytes;
    }
  }
}
constexpr const char* kDegenerateListNames[] = {"bare line feeds", "one huge line", "NULs", "a name a line"};

// The three ways the program reads a list: the two batch modes and the
// browse screen, ESC typed until it ends.
enum class ListReader { kUpdate, kReport, kBrowseScreen };
constexpr ListReader kListReaders[] = {ListReader::kUpdate, ListReader::kReport, ListReader::kBrowseScreen};

const char* ReaderName(ListReader reader) {
  switch (reader) {
    case ListReader::kUpdate:
      return "update";
    case ListReader::kReport:
      return "report";
    case ListReader::kBrowseScreen:
      return "browse_screen";
  }
  return "?";
}
std::vector<std::string> ReaderArguments(ListReader reader) {
  if (reader == ListReader::kUpdate) return {"--update"};
  if (reader == ListReader::kReport) return {"--report"};
  return {};
}
ProcessOptions ReaderOptions(ListReader reader) {
  if (reader == ListReader::kReport) return {.StandardOutput = "/dev/null"};
  if (reader == ListReader::kBrowseScreen) return {.OnTerminal = true, .TerminalRepeat = kEscape};
  return {};
}

// One child per case, so that ctest runs the cases side by side.
struct ListMemoryCase {
  int Kind;  // of DegenerateList; -1 for an empty list, whose peak is only shown
  ListReader Reader;
};

std::string CaseName(const ListMemoryCase& c) {
  std::string kind = c.Kind < 0 ? "an empty list" : kDegenerateListNames[c.Kind];
  for (char& letter : kind)
    if (letter == ' ') letter = '_';
  return std::string(ReaderName(c.Reader)) + "_" + kind;
}
// How gtest shows a case's parameter.
void PrintTo(const ListMemoryCase& c, std::ostream* out) { *out << CaseName(c); }
void PrintTo(ListReader reader, std::ostream* out) { *out << ReaderName(reader); }

class ListFileMemory : public ListFileSafety, public ::testing::WithParamInterface<ListMemoryCase> {};

TEST_P(ListFileMemory, ReadingAListTakesAtMost16MiBAnd8TimesItsSize) {
  if (testing::kUnderAddressSanitizer) GTEST_SKIP() << "memory figures mean nothing under the address sanitizer";
  // A child's peak counts this process's memory at the fork: the list is
  // never held here while the program runs.
  constexpr std::size_t kSize = 16 << 20;
  constexpr long kBoundKiB = (16 << 10) + 8 * (kSize >> 10);
  const auto [kind, reader] = GetParam();
  f.Dir.WriteFile("List123.Txt", kind < 0 ? std::string("/dir\r\n01-01-01\r\n") : DegenerateList(kind, kSize));
  const ProcessResult result = Run(ReaderArguments(reader), ReaderOptions(reader));
  EXPECT_FALSE(result.TimedOut);
  if (kind < 0) {
    std::printf("[ memory   ] %-13s %-15s: peak %ld KiB\n", ReaderName(reader), "an empty list", result.MaxRssKiB);
    return;
  }
  EXPECT_LE(result.MaxRssKiB, kBoundKiB) << ReaderName(reader) << ", " << kDegenerateListNames[kind];
  std::printf("[ memory   ] %-13s %-15s: peak %ld KiB for %zu MiB (bound %ld KiB)\n", ReaderName(reader),
              kDegenerateListNames[kind], result.MaxRssKiB, kSize >> 20, kBoundKiB);
}

std::vector<ListMemoryCase> AllListMemoryCases() {
  std::vector<ListMemoryCase> cases;
  for (int kind = -1; kind < 4; ++kind)
    for (const ListReader reader : kListReaders) cases.push_back({kind, reader});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Lists, ListFileMemory, ::testing::ValuesIn(AllListMemoryCases()),
                         [](const ::testing::TestParamInfo<ListMemoryCase>& info) { return CaseName(info.param); });

class ListFileMemoryLimit : public ListFileSafety, public ::testing::WithParamInterface<ListReader> {};

TEST_P(ListFileMemoryLimit, MemoryThatCannotBeHadIsAClearFailure) {
  if (testing::kUnderAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more than any limit here";
  constexpr std::size_t kSize = 64 << 20;
  // Room to start and to read the file, not for a table over its lines.
  constexpr long kLimit = (32 << 20) + static_cast<long>(kSize);
  f.Dir.WriteFile("List123.Txt", DegenerateList(3, kSize));

  ProcessOptions options = ReaderOptions(GetParam());
  options.AddressSpaceLimit = kLimit;
  const ProcessResult result = Run(ReaderArguments(GetParam()), options);
  switch (GetParam()) {
    case ListReader::kUpdate:
      EXPECT_EQ(result.Status, 1) << result.Err;
      EXPECT_EQ(result.Err, "kaldrex: out of memory\n");
      EXPECT_EQ(f.ListFile(), DegenerateList(3, kSize)) << "the list is left as it was";
      break;
    case ListReader::kReport:
      EXPECT_EQ(result.Status, 1);
      EXPECT_NE(result.Err.find("cannot read List123.Txt in " + f.Dir.path().string() + ": Cannot allocate memory"),
                std::string::npos)
          << result.Err;
      break;
    case ListReader::kBrowseScreen:
      EXPECT_EQ(result.Status, 0);
      EXPECT_NE(result.Out.find("Cannot allocate memory"), std::string::npos);
      EXPECT_EQ(result.Out.find("bad_alloc"), std::string::npos);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, ListFileMemoryLimit, ::testing::ValuesIn(kListReaders),
                         [](const ::testing::TestParamInfo<ListReader>& info) { return ReaderName(info.param); });

TEST_F(ListFileSafety, AJobThatFindsNoMemoryIsAFailedPrintNotTheEnd) {
  if (testing::kUnderAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more than any limit here";
  // Shown in little memory, but the printed job of so many empty lines is
  // several times the list's size.
  constexpr std::size_t kSize = 16 << 20;
  f.Dir.WriteFile("List123.Txt", DegenerateList(0, kSize));
  const ProcessResult screen =
      Run({"--printer", "/dev/null"}, {.AddressSpaceLimit = (64 << 20) + 6 * static_cast<long>(kSize),
                                       .OnTerminal = true,
                                       .TerminalInput = "p",
                                       .TerminalRepeat = kEscape});
  EXPECT_EQ(screen.Status, 0);
  EXPECT_NE(screen.Out.find("PRINTING FAILED"), std::string::npos);
  EXPECT_NE(screen.Out.find("not enough memory for the job"), std::string::npos);
}

}  // namespace
}  // namespace kaldrex
