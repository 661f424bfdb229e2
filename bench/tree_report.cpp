/*
 * Formats the figures of the recursive benchmarks as Markdown. FormatTreeReport writes a table
 * with an export and an update row per tree, then a second table if there are single-directory
 * exports, then the notes, and last the aims with their verdicts. TimingRow lays out both kinds of
 * tree row. Nothing is measured or printed here: the whole report is returned as one string.
 */
#include "tree_report.h"

#include <cmath>
#include <cstdio>
#include <tuple>

#include "report_text.h"
#include "text/grouped_digits.h"

namespace kaldrex::bench {

namespace {

std::string TreeText(const TreeFigures& tree) {
  return GroupedDigits(tree.Directories) + " x " + GroupedDigits(tree.FilesEach);
}

// The cells must keep the order of the header in FormatTreeReport. A program at 150 ms against
// floors of 100 and 50 ms shows 1.50 and 3.00. The last cell is the peak less single_rss_kib, so
// it is negative when the tree took less memory than the single directory.
std::string TimingRow(const std::string& what, const TreeFigures& tree, std::size_t files, const Timing& program,
                      const Timing& one_thread, const Timing& floor_one, const Timing& floor_n, long single_rss_kib) {
  return Row({what, TreeText(tree), GroupedDigits(files), std::to_string(tree.Threads),
              Printf("%.1f", program.MedianMs), Printf("%.1f", one_thread.MedianMs), Printf("%.1f", floor_one.MedianMs),
              Printf("%.1f", floor_n.MedianMs), Printf("%.2f", Ratio(program.MedianMs, floor_one.MedianMs)),
              Printf("%.2f", Ratio(program.MedianMs, floor_n.MedianMs)), Mebibytes(program.PeakRssKib),
              Mebibytes(program.PeakRssKib - single_rss_kib)});
}

}  // namespace

std::string FormatTreeReport(const std::vector<TreeFigures>& trees,
                             const std::vector<DirectoryExportFigures>& exports) {
  std::string text = "\n";
  text += Row({"tree", "directories x files", "files read", "threads", "time ms", "1 thread ms", "floor 1 thread ms",
               "floor N threads ms", "to floor 1", "to floor N", "peak RSS", "beyond one directory"});
  // Twelve columns, as in the header above and in TimingRow; a column added to one has to be added
  // to all three.
  text += "|:--|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n";
  for (const TreeFigures& tree : trees) {
    text += TimingRow("export csv -r", tree, tree.Files, tree.Export, tree.ExportOneThread, tree.ExportFloorOneThread,
                      tree.ExportFloor, tree.SingleDirectoryExportRssKib);
    // The update is set against Worksheets, not Files, since it reads the .WK1 files alone.
    text += TimingRow("update -r --complete", tree, tree.Worksheets, tree.Update, tree.UpdateOneThread,
                      tree.UpdateFloorOneThread, tree.UpdateFloor, tree.SingleDirectoryUpdateRssKib);
  }
  if (!exports.empty()) {
    // The blank line ends the first table; without it Markdown would take the next header as
    // another row.
    text += "\n";
    text += Row({"one directory", "worksheets", "threads", "export ms", "complete update ms", "floor N threads ms",
                 "export to update", "export peak RSS", "update peak RSS"});
    text += "|:--|--:|--:|--:|--:|--:|--:|--:|--:|\n";
    for (const DirectoryExportFigures& figures : exports)
      text += Row({"export csv / update --complete", GroupedDigits(figures.Worksheets), std::to_string(figures.Threads),
                   Printf("%.1f", figures.Export.MedianMs), Printf("%.1f", figures.Complete.MedianMs),
                   Printf("%.1f", figures.ParallelFloor.MedianMs),
                   Printf("%.2f", Ratio(figures.Export.MedianMs, figures.Complete.MedianMs)),
                   Mebibytes(figures.Export.PeakRssKib), Mebibytes(figures.Complete.PeakRssKib)});
  }
  text += "\n";
  // Appended directly, not through Printf, which cuts its result at 511 characters.
  text +=
      "- tree: root/gNNN/dNN/, each directory with the same number of files: 6 in 10 .WK1, the others WKS, WQ1, "
      "WK3 and now and then a compound file; export reads every file, the update the .WK1 files\n";
  text +=
      "- floors, each a child process: every directory listed once and every file read opened, read whole and "
      "closed; on N threads the directories are shared out from one queue as they are found\n";
  text += "- beyond one directory: the peak RSS less that of the same mode in one directory of the tree alone\n";
  text += "\nAims:\n";
  for (const TreeFigures& tree : trees) {
    for (const auto& [what, program, single] :
         {std::tuple{"export", tree.Export, tree.SingleDirectoryExportRssKib},
          std::tuple{"update -r --complete", tree.Update, tree.SingleDirectoryUpdateRssKib}}) {
      // Judged in whole KiB, while the text shows MiB to one decimal. The 64 in the text is a
      // literal, so it has to change along with kTreeMemoryAllowanceKib.
      const long beyond = program.PeakRssKib - single;
      text += Printf("- %s, %s: %s beyond one directory (aim <= 64 MiB): %s\n", what, TreeText(tree).c_str(),
                     Mebibytes(beyond).c_str(), Verdict(beyond <= kTreeMemoryAllowanceKib).c_str());
    }
    // 800 ms on one thread and 200 ms on N threads give 4.0x. This line carries no verdict.
    const double cpus_busy = tree.UpdateOneThread.MedianMs / tree.Update.MedianMs;
    text += Printf("- update -r --complete, %s: %.1fx faster on %u threads than on one (every CPU busy: near %u)\n",
                   TreeText(tree).c_str(), cpus_busy, tree.Threads, tree.Threads);
  }
  for (const DirectoryExportFigures& figures : exports) {
    // Ratio rounds to two decimals before the comparison, so the verdict agrees with the figure
    // printed: 1.204 is judged as 1.20.
    const double ratio = Ratio(figures.Export.MedianMs, figures.Complete.MedianMs);
    text += Printf("- export of one directory of %s worksheets: %.2fx its complete update (aim <= %.2f): %s\n",
                   GroupedDigits(figures.Worksheets).c_str(), ratio, kExportToCompleteUpdate,
                   Verdict(ratio <= kExportToCompleteUpdate).c_str());
  }
  return text;
}

}  // namespace kaldrex::bench
