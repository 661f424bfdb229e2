// The tests' main: gtest's own, and besides a note of each skipped test and
// why in the file KALDREX_SKIP_LOG names. ctest sets it and shows the notes
// after the run (tests/skip_reasons.sh), as its summary names skipped tests
// but not the reasons, which stay in each test's output.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace {

class SkipLog : public ::testing::EmptyTestEventListener {
 public:
  explicit SkipLog(std::string path) : Path_(std::move(path)) {}

  void OnTestEnd(const ::testing::TestInfo& test) override {
    const ::testing::TestResult& result = *test.result();
    if (!result.Skipped()) return;
    std::string reason;
    for (int i = 0; i < result.total_part_count(); ++i) {
      const ::testing::TestPartResult& part = result.GetTestPartResult(i);
      if (part.type() == ::testing::TestPartResult::kSkip) reason += part.message();
    }
    for (char& c : reason)
      if (c == '\n') c = ' ';
    if (reason.empty()) reason = "(no reason given)";
    const std::string line = std::string(test.test_suite_name()) + "." + test.name() + ": " + reason + "\n";
    // One write to a file opened for appending: the notes of tests that run
    // at once do not mix.
    const int fd = ::open(Path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;  // a note lost; the test's own result stands
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());  // likewise
    ::close(fd);
  }

 private:
  std::string Path_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (const char* path = std::getenv("KALDREX_SKIP_LOG"); path != nullptr && *path != '\0')
    ::testing::UnitTest::GetInstance()->listeners().Append(new SkipLog(path));
  return RUN_ALL_TESTS();
}
