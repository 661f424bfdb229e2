#pragma once
// A directory of generated worksheets for the benchmarks: names of every kind
// the scan meets (upper and lower case, a mixed-case extension, long names with
// blanks that need an alias), small worksheets of a few hundred bytes whose
// first label lies at a varying depth, dates spread over some years.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace kaldrex::bench {

struct CorpusSummary {
  std::size_t Worksheets = 0;
  std::uint64_t Bytes = 0;
};

// Writes count worksheets into directory, which must exist and be empty. The
// same count gives the same files.
CorpusSummary WriteWorksheetCorpus(const std::filesystem::path& directory, std::size_t count);

}  // namespace kaldrex::bench
