#pragma once
// A tree of directories of generated worksheets of mixed formats for the
// recursive benchmarks: groups of directories below the root, each holding
// the same number of files, most of them .WK1, the rest WKS, WQ1, WK3 and
// now and then a compound file, every one with its first label at a varying
// depth.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace kaldrex::bench {

struct TreeSummary {
  std::size_t Directories = 0;
  std::size_t Files = 0;       // of the family, every format
  std::size_t Worksheets = 0;  // the .WK1 files alone: what an update catalogues
  std::uint64_t FileBytes = 0;
  std::uint64_t WorksheetBytes = 0;
};

// Writes directories x files_each files under root, which must exist and be
// empty. The same counts give the same files.
TreeSummary WriteTreeCorpus(const std::filesystem::path& root, std::size_t directories, std::size_t files_each);

}  // namespace kaldrex::bench
