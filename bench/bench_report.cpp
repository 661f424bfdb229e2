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
  const double ratio = std::round(figures.UpdateMs / figures.FloorMs * 100.0) / 100.0;
  return Row({figures.Kind + " update", Grouped(figures.Worksheets), Printf("%.1f", figures.UpdateMs),
              Printf("%.1f", figures.FloorMs), Printf("%.2f", ratio),
              Printf("<= %.1f %s", kUpdateAimRatio, ratio <= kUpdateAimRatio ? "ok" : "MISSED"),
              Mebibytes(figures.UpdateRssKib), Mebibytes(figures.FloorRssKib),
              Printf("%.0f", MemoryPerEntry(figures, baseline_rss_kib))});
}

// How memory per entry changes from the smallest catalogue of a kind to the largest.
std::string GrowthNote(const std::vector<UpdateFigures>& updates, const std::string& kind, long baseline_rss_kib) {
  std::vector<const UpdateFigures*> of_kind;
  for (const UpdateFigures& figures : updates)
    if (figures.Kind == kind) of_kind.push_back(&figures);
  if (of_kind.size() < 2) return {};
  const UpdateFigures& smallest = *of_kind.front();
  const UpdateFigures& largest = *of_kind.back();
  const double small_per_entry = MemoryPerEntry(smallest, baseline_rss_kib);
  const double large_per_entry = MemoryPerEntry(largest, baseline_rss_kib);
  const bool linear = large_per_entry <= small_per_entry * kMemoryGrowthSlack;
  return Printf("- memory, %s update: %.0f B/entry at %s, %.0f B/entry at %s: %s\n", kind.c_str(), small_per_entry,
                Grouped(smallest.Worksheets).c_str(), large_per_entry, Grouped(largest.Worksheets).c_str(),
                linear ? "grows no faster than the catalogue (ok)" : "grows faster than the catalogue (MISSED)");
}

}  // namespace

double MemoryPerEntry(const UpdateFigures& figures, long baseline_rss_kib) {
  if (figures.Worksheets == 0) return 0;
  return static_cast<double>(figures.UpdateRssKib - baseline_rss_kib) * 1024.0 /
         static_cast<double>(figures.Worksheets);
}

std::string FormatReport(const BenchReport& report) {
  std::vector<UpdateFigures> updates = report.Updates;
  std::stable_sort(updates.begin(), updates.end(), [](const UpdateFigures& a, const UpdateFigures& b) {
    return a.Kind != b.Kind && a.Kind == "complete";
  });

  std::string text = Printf("kaldrex benchmarks: best of %d runs, page cache warm; %s\n\n", report.Runs,
                            report.Machine.c_str());
  text += Row({"measure", "worksheets", "time ms", "floor ms", "ratio", "aim", "peak RSS", "floor peak RSS",
               "B/entry"});
  text += "|:--|--:|--:|--:|--:|:--|--:|--:|--:|\n";
  for (const UpdateFigures& figures : updates) text += UpdateRow(figures, report.BaselineRssKib);
  if (report.FirstPage) {
    const FirstPageFigures& page = *report.FirstPage;
    text += Row({"browse: load + first page", Grouped(page.Lines) + " lines", Printf("%.1f", page.WholeMs), "", "",
                 Printf("< %.0f ms %s", kFirstPageAimMs, page.WholeMs < kFirstPageAimMs ? "ok" : "MISSED"), "", "",
                 ""});
  }
  text += "\n";
  text += "- floors, each a child process like the update: complete = list the directory (readdir + fstatat), then "
          "open, read whole and close every worksheet; incremental = list the directory (readdir + fstatat) and "
          "read the list file whole\n";
  text += Printf("- B/entry: (peak RSS - %s of `kaldrex --version`) / worksheets\n",
                 Mebibytes(report.BaselineRssKib).c_str());
  text += GrowthNote(updates, "complete", report.BaselineRssKib);
  text += GrowthNote(updates, "incremental", report.BaselineRssKib);
  if (report.FirstPage) {
    const FirstPageFigures& page = *report.FirstPage;
    text += Printf("- browse, on a headless screen (Browse, then ESC); its parts alone: read the file %.2f ms, "
                   "LoadBrowseState %.2f ms, DrawPage %.3f ms\n",
                   page.ReadMs, page.LoadMs, page.DrawMs);
  }
  return text;
}

}  // namespace kaldrex::bench
