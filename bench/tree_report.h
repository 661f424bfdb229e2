#pragma once
// The figures of the recursive benchmarks and their table: the export and
// the recursive complete update of a generated tree beside their floors,
// their peak memory beside that of one of its directories alone, and the
// export of one large directory beside a complete update of it.

#include <cstddef>
#include <string>
#include <vector>

#include "bench_report.h"

namespace kaldrex::bench {

// The aims the figures are held against.
inline constexpr double kExportToCompleteUpdate = 1.0;      // export of a directory, same threads
inline constexpr long kTreeMemoryAllowanceKib = 64 * 1024;  // beyond the largest single directory's need

struct TreeFigures {
  std::size_t Directories = 0;
  std::size_t FilesEach = 0;
  std::size_t Files = 0;       // of every format
  std::size_t Worksheets = 0;  // .WK1 alone
  unsigned Threads = 0;
  Timing Export;                         // --export csv --recursive, Threads threads
  Timing ExportOneThread;                // the same, KALDREX_THREADS=1
  Timing ExportFloor;                    // every file of the family, Threads threads
  Timing ExportFloorOneThread;           // the same on one thread
  Timing Update;                         // --update --complete --recursive, Threads threads
  Timing UpdateOneThread;                // the same, KALDREX_THREADS=1
  Timing UpdateFloor;                    // the .WK1 files, Threads threads
  Timing UpdateFloorOneThread;           // the same on one thread
  long SingleDirectoryUpdateRssKib = 0;  // --update --complete of one of its directories
  long SingleDirectoryExportRssKib = 0;  // --export csv of one of its directories
};

// One directory: its export beside its complete update, on the same threads.
struct DirectoryExportFigures {
  std::size_t Worksheets = 0;
  unsigned Threads = 0;
  Timing Export;
  Timing Complete;
  Timing ParallelFloor;
};

std::string FormatTreeReport(const std::vector<TreeFigures>& trees, const std::vector<DirectoryExportFigures>& exports);

}  // namespace kaldrex::bench
