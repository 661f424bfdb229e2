#pragma once
// The figures of one benchmark run and the table they are printed as.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kaldrex::bench {

inline constexpr double kUpdateAimRatio = 1.3;
inline constexpr double kFirstPageAimMs = 100.0;
// Memory per entry at the largest catalogue may exceed that at the smallest by
// this much (table growth steps) and still count as growing with the catalogue.
inline constexpr double kMemoryGrowthSlack = 1.25;

struct UpdateFigures {
  std::string Kind;  // "complete" or "incremental"
  std::size_t Worksheets = 0;
  double UpdateMs = 0;  // best run
  double FloorMs = 0;   // best run
  long UpdateRssKib = 0;  // peak over the runs
  long FloorRssKib = 0;
};

struct FirstPageFigures {
  std::size_t Lines = 0;
  double WholeMs = 0;  // Browse: read, load, bars, first page
  double ReadMs = 0;
  double LoadMs = 0;
  double DrawMs = 0;
};

struct BenchReport {
  int Runs = 0;
  std::string Machine;     // processor and file system, for the record
  long BaselineRssKib = 0;  // the program doing nothing (--version)
  std::vector<UpdateFigures> Updates;
  std::optional<FirstPageFigures> FirstPage;
};

// Bytes of peak memory per catalogue entry above the program's own baseline.
double MemoryPerEntry(const UpdateFigures& figures, long baseline_rss_kib);

// The table (Markdown, so it drops into the README as it is) and its notes.
std::string FormatReport(const BenchReport& report);

}  // namespace kaldrex::bench
