#pragma once
// The figures of one benchmark run and the table they are printed as.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kaldrex::bench {

// The aims the figures are held against.
inline constexpr double kCompleteToParallelFloor = 1.0;   // complete update, warm and cold
inline constexpr double kCompleteToUringFloor = 1.6;      // complete update, warm, where the io_uring floor runs
inline constexpr double kCompleteToSingleFloor = 0.45;    // complete update, warm, on kManyCpus or more
inline constexpr double kIncrementalToSingleFloor = 0.8;  // incremental update, on kManyCpus or more
inline constexpr unsigned kManyCpus = 8;
inline constexpr double kCompleteMemoryPerListByte = 2.0;  // peak RSS <= this x list file + kMemoryAllowance
inline constexpr double kIncrementalMemoryPerListByte = 3.0;
inline constexpr long kMemoryAllowanceKib = 16 * 1024;
inline constexpr double kFirstPageAimMs = 100.0;
inline constexpr double kFindKeyAimMs = 50.0;  // each key typed into the find field, on one CPU
inline constexpr double kStopAimMs = 200.0;    // from SIGINT to the end of an update
// Memory per entry at the largest catalogue may exceed that at the smallest by
// this much (table growth steps) and still count as flat.
inline constexpr double kMemoryGrowthSlack = 1.25;

enum class UpdateKind { kComplete, kIncremental };

// One contender's runs: the median time and the highest peak memory.
struct Timing {
  double MedianMs = 0;
  long PeakRssKib = 0;
};

// An update beside its floors, all measured in the same rounds.
struct UpdateFigures {
  UpdateKind Kind = UpdateKind::kComplete;
  bool Cold = false;  // the worksheets' pages evicted before every run
  std::size_t Worksheets = 0;
  unsigned Threads = 0;              // the program's, and the parallel floor's
  Timing Program;                    // with Threads threads
  Timing ProgramOneThread;           // KALDREX_THREADS=1: the sequential path
  Timing SingleFloor;                // the floor on one thread
  Timing ParallelFloor;              // the floor on Threads threads
  std::optional<Timing> UringFloor;  // complete: the io_uring floor on Threads threads, where it runs
  std::size_t ListFileBytes = 0;     // the list file the update wrote
};

struct FirstPageFigures {
  std::size_t Lines = 0;
  double WholeMs = 0;  // Browse: read, parse, bars, first page
  double ReadMs = 0;
  double ParseMs = 0;
  double DrawMs = 0;
  double FindOpenMs = 0;        // "/": the names file read and the lines indexed
  double FindSlowestKeyMs = 0;  // the slowest key typed into the field, or Backspace
  std::size_t FindKeys = 0;
};

// SIGINT sent to a complete update at one moment of its run (see stop_latency.h).
struct StopFigures {
  std::size_t Worksheets = 0;
  double UpdateMs = 0;  // how long the whole update takes
  double DelayMs = 0;   // from the start to the signal
  int Stopped = 0;      // runs that the signal ended
  int Finished = 0;     // runs that were over before it came
  double MedianMs = 0;  // from the signal to the end, over the runs it ended
  double WorstMs = 0;
};

struct BenchReport {
  int Runs = 0;
  std::string Machine;      // processor, CPUs and file system, for the record
  unsigned Cpus = 0;        // usable by the programs measured
  std::string Load;         // the load average when the measuring began and ended
  long BaselineRssKib = 0;  // the program doing nothing (--version)
  std::vector<UpdateFigures> Updates;
  std::string ColdSkipped;  // why there are no cold figures, when there are none
  std::optional<FirstPageFigures> FirstPage;
  std::vector<StopFigures> Stops;
};

// Bytes of peak memory per catalogue entry above the program's own baseline.
double MemoryPerEntry(const UpdateFigures& figures, long baseline_rss_kib);

// The table (Markdown, so it drops into the README as it is), its notes, and
// each aim met or missed.
std::string FormatReport(const BenchReport& report);

}  // namespace kaldrex::bench
