/*
 * Turns the figures of a finished benchmark run into one text: a table of updates, notes on how to
 * read it, and a list of aims with a verdict on each. FormatReport sorts a copy of the updates
 * once, and the table rows, the aim lines and the memory growth notes are all built from that same
 * order. The thresholds are constants defined elsewhere; the code here compares and formats, and
 * measures nothing. Optional parts (the io_uring floor, the browse figures, the stops, cold rows)
 * leave empty cells or no lines when they were not measured.
 */
#include "bench_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "report_text.h"
#include "text/grouped_digits.h"

namespace kaldrex::bench {

namespace {

// Used both as the first cell of a table row and as the start of each aim line, so a reader can
// match the two by the same words.
std::string KindText(const UpdateFigures& figures) {
  std::string text = figures.Kind == UpdateKind::kComplete ? "complete" : "incremental";
  return text + (figures.Cold ? ", cold" : ", warm");
}

// Gives 13 cells, in the order of the header and the alignment line in FormatReport; a column
// added or moved here must change there and in the browse rows too. Without an io_uring floor its
// time and its ratio become empty strings, not missing cells, so peak RSS and B/entry stay under
// their headings.
std::string UpdateRow(const UpdateFigures& figures, long baseline_rss_kib) {
  const bool uring = figures.UringFloor.has_value();
  return Row({KindText(figures), GroupedDigits(figures.Worksheets), std::to_string(figures.Threads),
              Printf("%.1f", figures.Program.MedianMs), Printf("%.1f", figures.ProgramOneThread.MedianMs),
              Printf("%.1f", figures.SingleFloor.MedianMs), Printf("%.1f", figures.ParallelFloor.MedianMs),
              uring ? Printf("%.1f", figures.UringFloor->MedianMs) : std::string(),
              Printf("%.2f", Ratio(figures.Program.MedianMs, figures.SingleFloor.MedianMs)),
              Printf("%.2f", Ratio(figures.Program.MedianMs, figures.ParallelFloor.MedianMs)),
              uring ? Printf("%.2f", Ratio(figures.Program.MedianMs, figures.UringFloor->MedianMs)) : std::string(),
              Mebibytes(figures.Program.PeakRssKib), Printf("%.0f", MemoryPerEntry(figures, baseline_rss_kib))});
}

// Every aim that applies to figures, one line each.
std::string AimLines(const UpdateFigures& figures, unsigned cpus) {
  const std::string what = KindText(figures) + ", " + GroupedDigits(figures.Worksheets) + ": ";
  const double to_single = Ratio(figures.Program.MedianMs, figures.SingleFloor.MedianMs);
  const double to_parallel = Ratio(figures.Program.MedianMs, figures.ParallelFloor.MedianMs);
  // Whole KiB, rounded down: a list file of 2,500,000 bytes counts as 2,441 KiB. Peak RSS is in
  // KiB as well, so the memory aim below compares like with like.
  const long list_kib = static_cast<long>(figures.ListFileBytes / 1024);
  std::string lines;
  // A warm complete update can get four lines (parallel floor, io_uring floor, single-threaded
  // floor, memory), a cold one only the parallel floor. An incremental update has no parallel aim,
  // though its ratio to that floor is still in the table.
  if (figures.Kind == UpdateKind::kComplete) {
    // The c_str() of a temporary string is good here because the temporary lives until the whole
    // statement ends, after Printf has returned; keeping such a pointer in a variable for later
    // would leave it dangling.
    lines += Printf("- %s%.2fx the parallel floor (aim <= %.2f): %s\n", what.c_str(), to_parallel,
                    kCompleteToParallelFloor, Verdict(to_parallel <= kCompleteToParallelFloor).c_str());
    if (!figures.Cold && figures.UringFloor) {
      const double to_uring = Ratio(figures.Program.MedianMs, figures.UringFloor->MedianMs);
      lines += Printf("- %s%.2fx the io_uring floor (aim <= %.2f): %s\n", what.c_str(), to_uring, kCompleteToUringFloor,
                      Verdict(to_uring <= kCompleteToUringFloor).c_str());
    }
    // Being held to a one-thread floor presumes threads to spread the work over, so on fewer than
    // kManyCpus CPUs the line is left out instead of being reported as missed.
    if (!figures.Cold && cpus >= kManyCpus)
      lines += Printf("- %s%.2fx the single-threaded floor (aim <= %.2f): %s\n", what.c_str(), to_single,
                      kCompleteToSingleFloor, Verdict(to_single <= kCompleteToSingleFloor).c_str());
  } else if (cpus >= kManyCpus) {
    lines += Printf("- %s%.2fx the single-threaded listing floor (aim <= %.2f): %s\n", what.c_str(), to_single,
                    kIncrementalToSingleFloor, Verdict(to_single <= kIncrementalToSingleFloor).c_str());
  }
  if (!figures.Cold) {
    const double per_list_byte =
        figures.Kind == UpdateKind::kComplete ? kCompleteMemoryPerListByte : kIncrementalMemoryPerListByte;
    // The allowance is a fixed amount on top of a multiple of the list file: with a factor of 2, a
    // list of 2,441 KiB would allow 4,882 KiB plus kMemoryAllowanceKib. The line below spells out
    // "16 MiB" by hand and prints the factor without decimals, so a change to either constant may
    // need a change to that text.
    const long allowed_kib = static_cast<long>(per_list_byte * static_cast<double>(list_kib)) + kMemoryAllowanceKib;
    lines += Printf("- %speak RSS %s, list file %s (aim <= %.0fx + 16 MiB = %s): %s\n", what.c_str(),
                    Mebibytes(figures.Program.PeakRssKib).c_str(), Mebibytes(list_kib).c_str(), per_list_byte,
                    Mebibytes(allowed_kib).c_str(), Verdict(figures.Program.PeakRssKib <= allowed_kib).c_str());
  }
  return lines;
}

// How memory per entry changes from the smallest catalogue of a kind to the largest.
std::string GrowthNote(const std::vector<UpdateFigures>& updates, UpdateKind kind, long baseline_rss_kib) {
  // Pointers into updates, which stay good because the vector is not changed while this runs. Only
  // warm runs count, so a size measured both warm and cold is not taken twice.
  std::vector<const UpdateFigures*> of_kind;
  for (const UpdateFigures& figures : updates)
    if (figures.Kind == kind && !figures.Cold) of_kind.push_back(&figures);
  // Growth needs two catalogues to compare; with one size the note is empty and adds nothing to
  // the report.
  if (of_kind.size() < 2) return {};
  // Front and back are the smallest and the largest only if updates come in ascending size within
  // a kind; nothing here sorts by size. The benchmark's sorted size list and the stable sort in
  // FormatReport provide that order.
  const UpdateFigures& smallest = *of_kind.front();
  const UpdateFigures& largest = *of_kind.back();
  const double small_per_entry = MemoryPerEntry(smallest, baseline_rss_kib);
  const double large_per_entry = MemoryPerEntry(largest, baseline_rss_kib);
  const bool flat = large_per_entry <= small_per_entry * kMemoryGrowthSlack;
  return Printf("- memory, %s update: %.0f B/entry at %s, %.0f B/entry at %s: %s\n",
                kind == UpdateKind::kComplete ? "complete" : "incremental", small_per_entry,
                GroupedDigits(smallest.Worksheets).c_str(), large_per_entry, GroupedDigits(largest.Worksheets).c_str(),
                flat ? "flat (met)" : "grows faster than the catalogue (MISSED)");
}

}  // namespace

// The baseline is taken off so that what the program needs just to start is not charged to the
// worksheets: a peak of 14,096 KiB over a baseline of 4,096 KiB for 10,000 worksheets gives 1,024
// bytes each. The result is negative if the peak is below the baseline, and 0 for an empty
// catalogue, which avoids dividing by zero.
double MemoryPerEntry(const UpdateFigures& figures, long baseline_rss_kib) {
  if (figures.Worksheets == 0) return 0;
  return static_cast<double>(figures.Program.PeakRssKib - baseline_rss_kib) * 1024.0 /
         static_cast<double>(figures.Worksheets);
}

std::string FormatReport(const BenchReport& report) {
  std::vector<UpdateFigures> updates = report.Updates;
  // Complete before incremental, and warm before cold within a kind. The sort must be stable:
  // sizes compare as equal here and keep the order they were measured in, which GrowthNote depends
  // on.
  std::stable_sort(updates.begin(), updates.end(), [](const UpdateFigures& a, const UpdateFigures& b) {
    if (a.Kind != b.Kind) return a.Kind == UpdateKind::kComplete;
    return a.Cold < b.Cold;
  });

  std::string text = Printf("kaldrex benchmarks: median of %d alternating runs; %s; load average %s\n\n", report.Runs,
                            report.Machine.c_str(), report.Load.c_str());
  text += Row({"update", "worksheets", "threads", "time ms", "1 thread ms", "floor 1 thread ms", "floor N threads ms",
               "io_uring floor ms", "to floor 1", "to floor N", "to io_uring", "peak RSS", "B/entry"});
  text += "|:--|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n";
  for (const UpdateFigures& figures : updates) text += UpdateRow(figures, report.BaselineRssKib);
  // The browse figures share the update table, so each row fills the nine columns that do not
  // apply with empty cells to reach 13.
  if (report.FirstPage) {
    const FirstPageFigures& page = *report.FirstPage;
    text += Row({"browse: load + first page", GroupedDigits(page.Lines) + " lines", "1", Printf("%.1f", page.WholeMs),
                 "", "", "", "", "", "", "", "", ""});
    text += Row({"browse: find, slowest key", GroupedDigits(page.Lines) + " lines", "1",
                 Printf("%.1f", page.FindSlowestKeyMs), "", "", "", "", "", "", "", "", ""});
  }
  text += "\n";
  // These notes are fixed text, not derived from the run: the thread default, the read size and
  // the batch size in them have to be edited by hand when the programs they describe change.
  text +=
      "- time ms: the program with N threads (the default, min(CPUs, 16), unless KALDREX_THREADS says "
      "otherwise); 1 thread ms: the same with KALDREX_THREADS=1\n";
  text +=
      "- floors, each a child process like the update: complete = list the directory (readdir, fstatat), "
      "open, read whole and close every worksheet; incremental = list the directory and read the list file "
      "and the names file whole; N threads: the fstatat calls and reads spread over N threads\n";
  text +=
      "- io_uring floor, complete updates only: one thread lists the directory while the others (N in all) "
      "claim the names listed so far, fstatat them and read each through a ring of their own: an open into a "
      "fixed-file slot, a read of 4 KiB and a close, linked, 8 worksheets to a submission\n";
  text +=
      "- cold: before every run of every contender the corpus's pages are evicted with "
      "posix_fadvise(POSIX_FADV_DONTNEED) (the machine's caches are never dropped)\n";
  text += Printf("- B/entry: (peak RSS - %s of `kaldrex --version`) / worksheets\n",
                 Mebibytes(report.BaselineRssKib).c_str());
  if (!report.ColdSkipped.empty()) text += "- no cold rows: " + report.ColdSkipped + "\n";
  text += "\nAims:\n";
  for (const UpdateFigures& figures : updates) text += AimLines(figures, report.Cpus);
  text += GrowthNote(updates, UpdateKind::kComplete, report.BaselineRssKib);
  text += GrowthNote(updates, UpdateKind::kIncremental, report.BaselineRssKib);
  if (report.FirstPage) {
    const FirstPageFigures& page = *report.FirstPage;
    text += Printf(
        "- browse, load + first page %.1f ms (aim < %.0f ms): %s; on a headless screen (Browse, then "
        "ESC); its parts alone: read the file %.2f ms, parse %.2f ms, draw %.3f ms\n",
        page.WholeMs, kFirstPageAimMs, Verdict(page.WholeMs < kFirstPageAimMs).c_str(), page.ReadMs, page.ParseMs,
        page.DrawMs);
    text += Printf(
        "- browse, find: the slowest of %zu keys %.1f ms (aim < %.0f ms each, on one CPU): %s; a description "
        "typed a key at a time into the find field and Backspace back to nothing, each key narrowing or "
        "widening and drawing the page (median of the runs); the / that opens the field, reading the names "
        "file and indexing the lines, %.1f ms\n",
        page.FindKeys, page.FindSlowestKeyMs, kFindKeyAimMs, Verdict(page.FindSlowestKeyMs < kFindKeyAimMs).c_str(),
        page.FindOpenMs);
  }
  for (const StopFigures& stop : report.Stops) {
    text += Printf("- Ctrl-C (SIGINT) %.0f ms into a complete update of %s (%.0f ms in all): ", stop.DelayMs,
                   GroupedDigits(stop.Worksheets).c_str(), stop.UpdateMs);
    // With no run stopped there is no latency to judge, so the line says so and carries no
    // verdict.
    if (stop.Stopped == 0) {
      text += Printf("over before the signal in all %d runs\n", stop.Finished);
      continue;
    }
    // The verdict goes by the worst run, not the median printed first: a median under the aim
    // still misses it if a single stop took too long.
    text += Printf("ended %.1f ms after it (median of %d, worst %.1f; aim < %.0f ms): %s\n", stop.MedianMs,
                   stop.Stopped, stop.WorstMs, kStopAimMs, Verdict(stop.WorstMs < kStopAimMs).c_str());
  }
  return text;
}

}  // namespace kaldrex::bench
