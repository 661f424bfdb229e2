// kaldrex_browse_bench DIRECTORY RUNS
//
// How long the browse screen takes to show the first page of DIRECTORY's list
// file, on a headless screen: Browse reads the file, loads it, draws the bars
// and the first page, and an ESC ends it. Prints the best of RUNS for the whole
// and for its three parts on their own (reading the file, parsing the listing,
// drawing the page), in milliseconds, and the catalogue lines loaded.
//
// Then find, on one CPU: "/" (which reads the names file and indexes the
// lines), a description of the middle line typed a key at a time, and
// Backspace back to nothing; each key's time is from the key read to the
// next key wait, the page drawn. Prints the median over RUNS of the "/" key
// and of the slowest other key, and how many keys that was.

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/browse_screen.h"
#include "catalogue/catalogue_listing.h"
#include "catalogue/list_file.h"
#include "platform/posix_file_service.h"
#include "platform/printer.h"
#include "screen/screen.h"
#include "support/headless_backend.h"

namespace {

using namespace kaldrex;
using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Best {
  double Ms = std::numeric_limits<double>::infinity();
  void Take(double sample) { Ms = std::min(Ms, sample); }
};

double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples.empty() ? 0 : samples[samples.size() / 2];
}

// A key script whose keys are timed: from the key read to the next wait.
class TimedBackend : public HeadlessBackend {
 public:
  KeyPress ReadKey() override {
    if (Read_) Took.push_back(MillisecondsSince(*Read_));
    const KeyPress key = HeadlessBackend::ReadKey();
    Read_ = Clock::now();
    return key;
  }
  std::vector<double> Took;  // for each key read but the last

 private:
  std::optional<Clock::time_point> Read_;
};

// Keeps the process on the first CPU it may use: the figure is for one CPU.
void StayOnOneCpu() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    // Without it the figure is for the CPUs the scheduler picks; the loop is single-threaded anyway.
    (void)sched_setaffinity(0, sizeof one, &one);
    return;
  }
}

struct FindFigures {
  double OpenMs = 0;        // the "/" key
  double SlowestKeyMs = 0;  // of the keys typed and the Backspaces
  std::size_t Keys = 0;
};

FindFigures MeasureFind(FileService& files, Printer& printer, int runs) {
  std::vector<double> opens, slowest;
  std::size_t keys = 0;
  for (int run = 0; run < runs; ++run) {
    BrowseState loaded;
    static_cast<CatalogueListing&>(loaded) = ReadListing(files).Listing;
    std::string text(DescriptionColumns(loaded.Line(static_cast<std::size_t>(loaded.BrowseCount / 2))).substr(0, 12));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    if (text.empty()) text = "e";

    TimedBackend backend;
    Screen screen(backend);
    backend.PushKey('/');
    backend.PushKeys(text);
    for (std::size_t i = 0; i < text.size(); ++i) backend.PushKey(8);
    backend.PushKey(kEscape);
    backend.PushKey(kEscape);
    BrowseState state;
    (void)Browse(screen, files, printer, state);  // the keys end it
    opens.push_back(backend.Took.at(0));
    slowest.push_back(*std::max_element(backend.Took.begin() + 1, backend.Took.begin() + 1 + 2 * text.size()));
    keys = 2 * text.size();
  }
  return {Median(opens), Median(slowest), keys};
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 0;
  if (argc == 3) std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), runs);
  if (argc != 3 || runs < 1) {
    std::fprintf(stderr, "usage: %s DIRECTORY RUNS\n", argv[0]);
    return 2;
  }
  if (::chdir(argv[1]) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  PosixFileService files;
  NoPrinter printer;
  Best whole, reading, loading, drawing;
  int lines = 0;
  for (int run = 0; run < runs; ++run) {
    {
      HeadlessBackend backend;
      Screen screen(backend);
      backend.PushKey(kEscape);
      BrowseState state;
      const Clock::time_point start = Clock::now();
      const BrowseResult result = Browse(screen, files, printer, state);
      whole.Take(MillisecondsSince(start));
      if (result.ListMissing() || result.NextCommand != Command::kQuit) {
        std::fprintf(stderr, "kaldrex_browse_bench: no list file to browse in %s\n", argv[1]);
        return 1;
      }
      lines = state.BrowseCount;
    }
    HeadlessBackend backend;
    Screen screen(backend);
    Clock::time_point start = Clock::now();
    const FileContents contents = files.ReadWholeFile(std::string(kListFileName));
    reading.Take(MillisecondsSince(start));
    start = Clock::now();
    BrowseState state;
    static_cast<CatalogueListing&>(state) = ParseListing(contents.Bytes);
    loading.Take(MillisecondsSince(start));
    start = Clock::now();
    DrawPage(screen, state, 1);
    drawing.Take(MillisecondsSince(start));
  }
  StayOnOneCpu();
  const FindFigures find = MeasureFind(files, printer, runs);
  std::printf("%.3f %.3f %.3f %.3f %d %.3f %.3f %zu\n", whole.Ms, reading.Ms, loading.Ms, drawing.Ms, lines,
              find.OpenMs, find.SlowestKeyMs, find.Keys);
  return 0;
}
