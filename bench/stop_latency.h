#pragma once
// How soon an update ends once Ctrl-C comes: the program started on a
// catalogue, sent SIGINT after a delay, and timed from the signal to its end.

#include <string>
#include <vector>

#include "bench_report.h"

namespace kaldrex::bench {

// For each delay, runs times: command (program path first, its output
// thrown away), SIGINT after the delay, and the wait for its end. The
// figures' Worksheets and UpdateMs are the caller's to fill in. Throws
// std::runtime_error when the program cannot be started, or one that the
// signal reached did not die of it.
std::vector<StopFigures> MeasureStops(const std::vector<std::string>& command, const std::vector<double>& delays_ms,
                                      int runs);

}  // namespace kaldrex::bench
