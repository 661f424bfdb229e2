#pragma once
// Runs the real program as a child process and collects what it wrote.

#include <string>
#include <vector>

namespace kaldrex::testing {

struct ProcessResult {
  int Status = -1;  // exit status, or 128 + signal
  std::string Out;
  std::string Err;
};

struct ProcessOptions {
  std::string Directory;         // working directory of the child; empty: ours
  long FileSizeLimit = -1;     // RLIMIT_FSIZE in bytes when >= 0 (writes past it fail)
  std::string StandardOutput;    // a file the child's standard output goes to; empty: collected in Out
};

// Runs the program binary with arguments; stdin is /dev/null.
ProcessResult RunProgramBinary(const std::vector<std::string>& arguments, const ProcessOptions& options = {});

}  // namespace kaldrex::testing
