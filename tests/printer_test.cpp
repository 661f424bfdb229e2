/*
 * Tests two printers, one that appends jobs to a file, pipe or terminal and one that feeds them to
 * an lp command, together with the error codes they report. The file printer is opened on a path
 * first and then given jobs; the spooler printer looks for lp on PATH when used, so its tests put
 * a shell script of that name there. A job larger than a pipe's buffer is used throughout, because
 * it exposes short writes and readers that stop early. Failures are checked both as error codes
 * and, for several cases, as the exact text.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/file_printer.h"
#include "platform/file_service.h"
#include "platform/spooler_printer.h"
#include "support/fifo.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace kaldrex {
namespace {

// A report-like job: CR LF lines with CP437 bytes, larger than a pipe holds.
std::string LargeJob() {
  std::string job;
  // A line is 63 bytes plus the digits of i, which makes 266,890 bytes in all, against the 65,536
  // a Linux pipe holds by default. The content is the same on each call, so a test can build it
  // again to compare.
  for (int i = 0; i < 4000; ++i) job += " line " + std::to_string(i) + " \xB3\xC4\x18 " + std::string(50, 'x') + "\r\n";
  return job;
}

// The iterator's own descriptor is counted too. It is there in each count, so it cancels out when
// two counts are compared.
std::ptrdiff_t OpenDescriptors() {
  const std::filesystem::directory_iterator fds("/proc/self/fd");
  return std::distance(begin(fds), end(fds));
}

TEST(FilePrinterTest, CreatesTheFileAndAppendsEveryJob) {
  testing::TempDir dir;
  const std::string path = (dir / "reports.txt").string();
  {
    FilePrinterOpening opening = FilePrinter::Open(path);
    ASSERT_TRUE(opening.Printer) << opening.Error.message();
    EXPECT_TRUE(std::filesystem::exists(path)) << "created when the run starts";
    // Counted once the printer is open, so a descriptor the printer itself keeps is not taken for
    // a leak.
    const std::ptrdiff_t open_before = OpenDescriptors();
    EXPECT_FALSE(opening.Printer->Print("first\r\n").Error);
    EXPECT_FALSE(opening.Printer->Print(LargeJob()).Error);
    EXPECT_EQ(OpenDescriptors(), open_before) << "a job leaves no descriptor open";
  }
  EXPECT_EQ(dir.ReadFile("reports.txt"), "first\r\n" + LargeJob());

  // A later run adds to what is there.
  FilePrinterOpening again = FilePrinter::Open(path);
  // Opening an existing file must not truncate it; the earlier jobs are checked again below.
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
  // /dev/full opens normally and refuses each write with "no space", so the failure appears in
  // Print and not in Open.
  FilePrinterOpening full = FilePrinter::Open("/dev/full");
  ASSERT_TRUE(full.Printer) << full.Error.message();
  const PrintResult result = full.Printer->Print("job\r\n");
  EXPECT_EQ(result.Error, std::errc::no_space_on_device);
  EXPECT_EQ(result.Reason, "cannot write /dev/full: No space left on device");
}

// --printer >(lpr): a pipe is a fair printer file, as long as something reads it.
TEST(FilePrinterTest, APipeWithoutAReaderFailsAtOnceAndAReaderGetsTheJob) {
  testing::TempDir dir;
  const testing::Fifo fifo(dir / "lpr");
  FilePrinterOpening opening;
  // A blocking open of a FIFO for writing waits for a reader. Here there is none, so the printer
  // has to report that instead of hanging.
  EXPECT_TRUE(testing::ReturnsAtOnce([&] { opening = FilePrinter::Open(fifo.path()); }));
  EXPECT_FALSE(opening.Printer);
  EXPECT_EQ(opening.Error, MakeError(FileError::kNoReaderOnPipe));

  std::string received;
  // O_NONBLOCK lets the reading end open before there is a writer. The flag is cleared afterwards,
  // so that the thread's reads wait for data instead of failing when the pipe is empty.
  const int reader = ::open(fifo.path().c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ::fcntl(reader, F_SETFL, 0);
  FilePrinterOpening with_reader = FilePrinter::Open(fifo.path());
  ASSERT_TRUE(with_reader.Printer) << with_reader.Error.message();
  // The job does not fit in the pipe, so it has to be drained while Print is still writing;
  // reading afterwards on the same thread would block for ever.
  std::thread reading([&] {
    char buffer[4096];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
      received.append(buffer, static_cast<std::size_t>(n));
  });
  EXPECT_FALSE(with_reader.Printer->Print(LargeJob()).Error) << "written whole, however slow the reader";
  // Closes the writing end. Only then does read return 0 and the thread's loop end, so this must
  // come before the join.
  with_reader.Printer.reset();
  reading.join();
  ::close(reader);
  EXPECT_EQ(received, LargeJob());
}

TEST(FilePrinterTest, AReaderThatGoesAwayIsAFailedJobNotTheEnd) {
  testing::TempDir dir;
  const testing::Fifo fifo(dir / "lpr");
  const int reader = ::open(fifo.path().c_str(), O_RDONLY | O_NONBLOCK);
  FilePrinterOpening opening = FilePrinter::Open(fifo.path());
  ASSERT_TRUE(opening.Printer);
  ::close(reader);
  // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process. Getting
  // as far as the next line shows that it did not.
  const PrintResult result = opening.Printer->Print(LargeJob());
  EXPECT_EQ(result.Error, std::errc::broken_pipe);
}

TEST(FilePrinterTest, ATerminalIsShownTheCharactersNeverTheBytes) {
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  // Set before the printer is opened, so that the terminal's characters are expected in UTF-8.
  const testing::ScopedEnvironment locale("LC_ALL", "C.UTF-8");
  {
    FilePrinterOpening opening = FilePrinter::Open(name);
    ASSERT_TRUE(opening.Printer) << opening.Error.message();
    // In CP437 the byte 1B is drawn as a left arrow, U+2190, and C9 CD BB as a double-lined
    // corner, bar and corner, U+2554 U+2550 U+2557. The escape sequence must show as text and not
    // clear the screen.
    EXPECT_FALSE(opening.Printer->Print(" \x1B[2J \xC9\xCD\xBB\r\n").Error);
  }
  char buffer[256];
  // The test's own slave descriptor is still open here, so the terminal is not hung up when the
  // printer closes its side.
  const ssize_t n = ::read(master, buffer, sizeof buffer);
  ::close(slave);
  ::close(master);
  ASSERT_GT(n, 0);
  const std::string shown(buffer, static_cast<std::size_t>(n));
  EXPECT_EQ(shown.find('\x1B'), std::string::npos) << shown;
  EXPECT_NE(shown.find("\u2190[2J \u2554\u2550\u2557"), std::string::npos) << shown;
}

// Puts a directory first on PATH for the lifetime of the object, or makes it
// the whole PATH.
class ScopedPath {
 public:
  ScopedPath(const std::filesystem::path& directory, bool alone)
      : Path_("PATH", Joined(directory, alone, std::getenv("PATH"))) {}

 private:
  static std::string Joined(const std::filesystem::path& directory, bool alone, const char* previous) {
    // With "/usr/bin" as the old value and "/t/bin" as the directory, the result is
    // "/t/bin:/usr/bin". The old value is copied into the string before PATH is changed, so the
    // pointer from getenv is not used afterwards.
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
  // The old PATH stays behind the directory, because the scripts need commands such as cat.
  ScopedPath path{dir / "bin", false};
};

TEST_F(SpoolerPrinterTest, TheJobArrivesWholeOnTheSpoolersInputAndItsOutputStaysOffTheScreen) {
  // The script saves its input, then the number of its arguments, and finally prints a line as lp
  // does for an accepted job.
  FakeSpooler("cat > '" + (dir / "job").string() + "'\necho $# > '" + (dir / "arguments").string() +
              "'\necho 'request id is desk-7 (1 file(s))'");
  SpoolerPrinter printer;
  ::testing::internal::CaptureStdout();
  // The capture works on the descriptor, so it would also catch output written by the child
  // process. The files are read right after this call, so Print has to wait for lp to finish.
  const PrintResult result = printer.Print(LargeJob());
  const std::string leaked = ::testing::internal::GetCapturedStdout();

  EXPECT_FALSE(result.Error) << result.Reason;
  EXPECT_EQ(dir.ReadFile("job"), LargeJob());
  EXPECT_EQ(dir.ReadFile("arguments"), "0\n");
  EXPECT_EQ(leaked, "");
}

TEST_F(SpoolerPrinterTest, AFailedJobGivesTheReason) {
  // The exit status or signal takes precedence over the broken pipe that a script causes by not
  // reading, and text from standard error is added after it. Exit status 0 is still a failure if
  // part of the job was left unread.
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
    // The size matters for the scripts that do not read: a short job could fit in the pipe and
    // seem to be delivered.
    const PrintResult result = printer.Print(LargeJob());
    EXPECT_TRUE(result.Error) << c.Body;
    EXPECT_EQ(result.Reason, c.Reason) << c.Body;
  }
}

TEST_F(SpoolerPrinterTest, NoSpoolerOnPathIsAnError) {
  // Hides the fixture's PATH until the end of the test. The directory is the whole PATH and holds
  // no lp, as FakeSpooler was not called, so an lp installed on the machine is not found.
  const ScopedPath empty(dir / "bin", true);
  SpoolerPrinter printer;
  const PrintResult result = printer.Print("job\r\n");
  EXPECT_EQ(result.Error, MakeError(PrinterError::kNoSpooler));
  EXPECT_EQ(result.Reason, "no print spooler (lp) found");
}

TEST(PrinterErrors, EachFailureHasItsWordsInThePrinterCategory) {
  // The value 99 belongs to no enumerator and must get the general words.
  const std::pair<PrinterError, std::string> cases[] = {
      {PrinterError::kNoSpooler, "no print spooler found"},
      {PrinterError::kJobFailed, "the print job failed"},
      {PrinterError::kJobStoppedReading, "the print spooler stopped reading the report"},
      {PrinterError::kNoPrinter, "no printer in this mode"},
      {static_cast<PrinterError>(99), "printer error"},
  };
  for (const auto& [error, words] : cases) {
    const std::error_code code = MakeError(error);
    EXPECT_EQ(code.value(), static_cast<int>(error));
    // Error categories are compared by address, so there has to be a single instance.
    EXPECT_EQ(&code.category(), &PrinterCategory());
    EXPECT_STREQ(code.category().name(), "printer");
    EXPECT_EQ(code.message(), words);
  }
  // The same number in another category is a different error, since error codes are equal only if
  // both value and category match.
  EXPECT_NE(MakeError(PrinterError::kJobFailed),
            std::error_code(static_cast<int>(PrinterError::kJobFailed), std::generic_category()));
}

}  // namespace
}  // namespace kaldrex
