#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/file_printer.h"
#include "platform/spooler_printer.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace kaldrex {
namespace {

// A report-like job: CR LF lines with CP437 bytes, larger than a pipe holds.
std::string LargeJob() {
  std::string job;
  for (int i = 0; i < 4000; ++i) job += " line " + std::to_string(i) + " \xB3\xC4\x18 " + std::string(50, 'x') + "\r\n";
  return job;
}

TEST(FilePrinterTest, CreatesTheFileAndAppendsEveryJob) {
  testing::TempDir dir;
  const std::string path = (dir / "reports.txt").string();
  {
    FilePrinterOpening opening = FilePrinter::Open(path);
    ASSERT_TRUE(opening.Printer) << opening.Error.message();
    EXPECT_TRUE(std::filesystem::exists(path)) << "created when the run starts";
    EXPECT_FALSE(opening.Printer->Print("first\r\n").Error);
    EXPECT_FALSE(opening.Printer->Print(LargeJob()).Error);
  }
  EXPECT_EQ(dir.ReadFile("reports.txt"), "first\r\n" + LargeJob());

  // A later run adds to what is there.
  FilePrinterOpening again = FilePrinter::Open(path);
  ASSERT_TRUE(again.Printer) << again.Error.message();
  EXPECT_FALSE(again.Printer->Print("third\r\n").Error);
  EXPECT_EQ(dir.ReadFile("reports.txt"), "first\r\n" + LargeJob() + "third\r\n");
}

TEST(FilePrinterTest, FailuresNameTheFileAndTheReason) {
  testing::TempDir dir;
  const std::string missing = (dir / "no-such-dir" / "reports.txt").string();
  const FilePrinterOpening opening = FilePrinter::Open(missing);
  EXPECT_FALSE(opening.Printer);
  EXPECT_EQ(opening.Error, std::errc::no_such_file_or_directory);

  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  FilePrinterOpening full = FilePrinter::Open("/dev/full");
  ASSERT_TRUE(full.Printer) << full.Error.message();
  const PrintResult result = full.Printer->Print("job\r\n");
  EXPECT_EQ(result.Error, std::errc::no_space_on_device);
  EXPECT_EQ(result.Reason, "cannot write /dev/full: No space left on device");
}

// Puts a directory first on PATH for the lifetime of the object, or makes it
// the whole PATH.
class ScopedPath {
 public:
  ScopedPath(const std::filesystem::path& directory, bool alone)
      : Path_("PATH", Joined(directory, alone, std::getenv("PATH"))) {}

 private:
  static std::string Joined(const std::filesystem::path& directory, bool alone, const char* previous) {
    return alone || previous == nullptr ? directory.string() : directory.string() + ":" + previous;
  }
  testing::ScopedEnvironment Path_;
};

class SpoolerPrinterTest : public ::testing::Test {
 protected:
  // An lp on PATH that runs body as a shell script.
  void FakeSpooler(const std::string& body) {
    const std::filesystem::path script = dir.WriteFile("bin/lp", "#!/bin/sh\n" + body + "\n");
    ::chmod(script.c_str(), 0755);
  }
  SpoolerPrinterTest() { std::filesystem::create_directory(dir / "bin"); }

  testing::TempDir dir;
  ScopedPath path{dir / "bin", false};
};

TEST_F(SpoolerPrinterTest, TheJobArrivesWholeOnTheSpoolersInputAndItsOutputStaysOffTheScreen) {
  FakeSpooler("cat > '" + (dir / "job").string() + "'\necho $# > '" + (dir / "arguments").string() +
              "'\necho 'request id is desk-7 (1 file(s))'");
  SpoolerPrinter printer;
  ::testing::internal::CaptureStdout();
  const PrintResult result = printer.Print(LargeJob());
  const std::string leaked = ::testing::internal::GetCapturedStdout();

  EXPECT_FALSE(result.Error) << result.Reason;
  EXPECT_EQ(dir.ReadFile("job"), LargeJob());
  EXPECT_EQ(dir.ReadFile("arguments"), "0\n");
  EXPECT_EQ(leaked, "");
}

TEST_F(SpoolerPrinterTest, AFailedJobGivesTheReason) {
  const struct {
    std::string Body;
    std::string Reason;
  } cases[] = {
      {"cat > /dev/null\necho 'lp: Error - no default destination available.' >&2\nexit 1",
       "lp exited with status 1: lp: Error - no default destination available."},
      {"exit 3", "lp exited with status 3"},  // without reading: the rest of the job has nowhere to go
      {"kill -9 $$", "lp was ended by signal 9"},
      {"exit 0", "lp stopped reading the report before its end"},
  };
  for (const auto& c : cases) {
    FakeSpooler(c.Body);
    SpoolerPrinter printer;
    const PrintResult result = printer.Print(LargeJob());
    EXPECT_TRUE(result.Error) << c.Body;
    EXPECT_EQ(result.Reason, c.Reason) << c.Body;
  }
}

TEST_F(SpoolerPrinterTest, NoSpoolerOnPathIsAnError) {
  const ScopedPath empty(dir / "bin", true);
  SpoolerPrinter printer;
  const PrintResult result = printer.Print("job\r\n");
  EXPECT_EQ(result.Error, MakeError(PrinterError::kNoSpooler));
  EXPECT_EQ(result.Reason, "no print spooler (lp) found");
}

}  // namespace
}  // namespace kaldrex
