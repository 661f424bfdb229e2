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
  std::string kind;  // "complete" or "incremental"
  std::size_t worksheets = 0;
  double update_ms = 0;  // best run
  double floor_ms = 0;   // best run
  long update_rss_kib = 0;  // peak over the runs
  long floor_rss_kib = 0;
};

struct FirstPageFigures {
  std::size_t lines = 0;
  double whole_ms = 0;  // Browse: read, load, bars, first page
  double read_ms = 0;
  double load_ms = 0;
  double draw_ms = 0;
};

struct BenchReport {
  int runs = 0;
  std::string machine;     // processor and file system, for the record
  long baseline_rss_kib = 0;  // the program doing nothing (--version)
  std::vector<UpdateFigures> updates;
  std::optional<FirstPageFigures> first_page;
};

// Bytes of peak memory per catalogue entry above the program's own baseline.
double MemoryPerEntry(const UpdateFigures& figures, long baseline_rss_kib);

// The table (Markdown, so it drops into the README as it is) and its notes.
std::string FormatReport(const BenchReport& report);

}  // namespace kaldrex::bench
