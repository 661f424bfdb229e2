#pragma once
// One run of a program as a child process, timed and sized by kaldrex_measure.

#include <filesystem>
#include <string>
#include <vector>

namespace kaldrex::bench {

struct ChildRun {
  double WallMs = 0;   // from starting the child to reaping it
  long MaxRssKib = 0;  // the child's peak resident size
  int Status = 0;      // exit status, or 128 + signal
  std::string Output;  // what it wrote on standard output
};

class ChildMeasurer {
 public:
  // measure_program is the kaldrex_measure binary; output_file a scratch file
  // outside every directory measured.
  ChildMeasurer(std::filesystem::path measure_program, std::filesystem::path output_file)
      : MeasureProgram_(std::move(measure_program)), OutputFile_(std::move(output_file)) {}

  // Runs command (program path first) once; throws std::runtime_error when it
  // cannot be started or measured.
  ChildRun Run(const std::vector<std::string>& command) const;

 private:
  std::filesystem::path MeasureProgram_;
  std::filesystem::path OutputFile_;
};

}  // namespace kaldrex::bench
