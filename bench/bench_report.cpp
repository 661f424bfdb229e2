#include "bench_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kaldrex::bench {

namespace {

std::string Printf(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// 100000 as "100,000".
std::string Grouped(std::size_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    if (at > 0 && (digits.size() - at) % 3 == 0) grouped += ',';
    grouped += digits[at];
  }
  return grouped;
}

std::string Mebibytes(long kib) { return Printf("%.1f MiB", static_cast<double>(kib) / 1024.0); }

std::string Row(const std::vector<std::string>& cells) {
  std::string row = "|";
  for (const std::string& cell : cells) row += " " + cell + " |";
  return row + "\n";
}

std::string UpdateRow(const UpdateFigures& figures, long baseline_rss_kib) {
  // Judged as shown: a third decimal is well inside the noise of a run.
  const double ratio = std::round(figures.update_ms / figures.floor_ms * 100.0) / 100.0;
  return Row({figures.kind + " update", Grouped(figures.worksheets), Printf("%.1f", figures.update_ms),
              Printf("%.1f", figures.floor_ms), Printf("%.2f", ratio),
              Printf("<= %.1f %s", kUpdateAimRatio, ratio <= kUpdateAimRatio ? "ok" : "MISSED"),
              Mebibytes(figures.update_rss_kib), Mebibytes(figures.floor_rss_kib),
              Printf("%.0f", MemoryPerEntry(figures, baseline_rss_kib))});
}

// How memory per entry changes from the smallest catalogue of a kind to the largest.
std::string GrowthNote(const std::vector<UpdateFigures>& updates, const std::string& kind, long baseline_rss_kib) {
  std::vector<const UpdateFigures*> of_kind;
  for (const UpdateFigures& figures : updates)
    if (figures.kind == kind) of_kind.push_back(&figures);
  if (of_kind.size() < 2) return {};
  const UpdateFigures& smallest = *of_kind.front();
  const UpdateFigures& largest = *of_kind.back();
  const double small_per_entry = MemoryPerEntry(smallest, baseline_rss_kib);
  const double large_per_entry = MemoryPerEntry(largest, baseline_rss_kib);
  const bool linear = large_per_entry <= small_per_entry * kMemoryGrowthSlack;
  return Printf("- memory, %s update: %.0f B/entry at %s, %.0f B/entry at %s: %s\n", kind.c_str(), small_per_entry,
                Grouped(smallest.worksheets).c_str(), large_per_entry, Grouped(largest.worksheets).c_str(),
                linear ? "grows no faster than the catalogue (ok)" : "grows faster than the catalogue (MISSED)");
}

}  // namespace

double MemoryPerEntry(const UpdateFigures& figures, long baseline_rss_kib) {
  if (figures.worksheets == 0) return 0;
  return static_cast<double>(figures.update_rss_kib - baseline_rss_kib) * 1024.0 /
         static_cast<double>(figures.worksheets);
}

std::string FormatReport(const BenchReport& report) {
  std::vector<UpdateFigures> updates = report.updates;
  std::stable_sort(updates.begin(), updates.end(), [](const UpdateFigures& a, const UpdateFigures& b) {
    return a.kind != b.kind && a.kind == "complete";
  });

  std::string text = Printf("kaldrex benchmarks: best of %d runs, page cache warm; %s\n\n", report.runs,
                            report.machine.c_str());
  text += Row({"measure", "worksheets", "time ms", "floor ms", "ratio", "aim", "peak RSS", "floor peak RSS",
               "B/entry"});
  text += "|:--|--:|--:|--:|--:|:--|--:|--:|--:|\n";
  for (const UpdateFigures& figures : updates) text += UpdateRow(figures, report.baseline_rss_kib);
  if (report.first_page) {
    const FirstPageFigures& page = *report.first_page;
    text += Row({"browse: load + first page", Grouped(page.lines) + " lines", Printf("%.1f", page.whole_ms), "", "",
                 Printf("< %.0f ms %s", kFirstPageAimMs, page.whole_ms < kFirstPageAimMs ? "ok" : "MISSED"), "", "",
                 ""});
  }
  text += "\n";
  text += "- floors, each a child process like the update: complete = list the directory (readdir + fstatat), then "
          "open, read whole and close every worksheet; incremental = list the directory (readdir + fstatat) and "
          "read the list file whole\n";
  text += Printf("- B/entry: (peak RSS - %s of `kaldrex --version`) / worksheets\n",
                 Mebibytes(report.baseline_rss_kib).c_str());
  text += GrowthNote(updates, "complete", report.baseline_rss_kib);
  text += GrowthNote(updates, "incremental", report.baseline_rss_kib);
  if (report.first_page) {
    const FirstPageFigures& page = *report.first_page;
    text += Printf("- browse, on a headless screen (Browse, then ESC); its parts alone: read the file %.2f ms, "
                   "LoadBrowseState %.2f ms, DrawPage %.3f ms\n",
                   page.read_ms, page.load_ms, page.draw_ms);
  }
  return text;
}

}  // namespace kaldrex::bench
