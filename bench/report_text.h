#pragma once
// The small pieces of text every benchmark report is made of.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace kaldrex::bench {

inline std::string Printf(const char* format, auto... values) {
  char text[512];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

inline std::string Mebibytes(long kib) { return Printf("%.1f MiB", static_cast<double>(kib) / 1024.0); }

// Judged as shown: a third decimal is well inside the noise of a run.
inline double Ratio(double ms, double floor_ms) { return std::round(ms / floor_ms * 100.0) / 100.0; }

// One row of a Markdown table.
inline std::string Row(const std::vector<std::string>& cells) {
  std::string row = "|";
  for (const std::string& cell : cells) row += " " + cell + " |";
  return row + "\n";
}

inline std::string Verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace kaldrex::bench
