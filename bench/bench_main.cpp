// kaldrex_bench [--runs R] [--sizes N[,N...]] [--work-dir DIRECTORY]
//
// Generates catalogues of N worksheets (10,000 and 100,000 unless told
// otherwise) under a temporary directory, measures complete and incremental
// updates beside their floors and the browse screen's first page, prints one
// table, and removes what it generated.

#include <sys/statfs.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_report.h"
#include "child_measurement.h"
#include "worksheet_corpus.h"

namespace {

namespace fs = std::filesystem;
using namespace kaldrex::bench;

struct Programs {
  std::string Kaldrex = KALDREX_BINARY;
  std::string Floor = KALDREX_FLOOR_BINARY;
  std::string Measure = KALDREX_MEASURE_BINARY;
  std::string Browse = KALDREX_BROWSE_BENCH_BINARY;
};

struct Options {
  int Runs = 5;
  std::vector<std::size_t> Sizes{10'000, 100'000};
  fs::path WorkDir;  // empty: a fresh one under /tmp
};

std::size_t ParseCount(std::string_view text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value == 0)
    throw std::invalid_argument("not a positive number: " + std::string(text));
  return value;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int at = 1; at < argc; ++at) {
    const std::string_view option = argv[at];
    if (at + 1 >= argc) throw std::invalid_argument("missing value after " + std::string(option));
    const std::string_view value = argv[++at];
    if (option == "--runs") {
      options.Runs = static_cast<int>(ParseCount(value));
    } else if (option == "--sizes") {
      options.Sizes.clear();
      for (std::size_t start = 0; start <= value.size();) {
        const std::size_t comma = std::min(value.find(',', start), value.size());
        options.Sizes.push_back(ParseCount(value.substr(start, comma - start)));
        start = comma + 1;
      }
      std::sort(options.Sizes.begin(), options.Sizes.end());
    } else if (option == "--work-dir") {
      options.WorkDir = value;
    } else {
      throw std::invalid_argument("unknown option " + std::string(option));
    }
  }
  return options;
}

// A directory this run made, removed with everything in it when the run ends.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const fs::path& parent) {
    std::string name = (parent / "kaldrex-bench.XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make a directory in " + parent.string());
    Path_ = name;
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory() {
    std::error_code ignored;
    fs::remove_all(Path_, ignored);
  }
  const fs::path& path() const { return Path_; }

 private:
  fs::path Path_;
};

std::string MachineText(const fs::path& where) {
  std::string cpu = "unknown processor";
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);) {
    if (line.starts_with("model name")) {
      cpu = line.substr(line.find(':') + 2);
      break;
    }
  }
  struct KnownFileSystem {
    decltype(statfs::f_type) magic;
    const char* Name;
  };
  constexpr KnownFileSystem kKnown[] = {
      {0xEF53, "ext4"}, {0x01021994, "tmpfs"}, {0x58465342, "xfs"}, {0x9123683E, "btrfs"}, {0x794C7630, "overlayfs"}};
  std::string file_system = "an unknown file system";
  struct statfs status {};
  if (::statfs(where.c_str(), &status) == 0) {
    for (const KnownFileSystem& known : kKnown)
      if (status.f_type == known.magic) file_system = known.Name;
  }
  return cpu + ", " + std::to_string(std::thread::hardware_concurrency()) + " CPUs, worksheets on " + file_system;
}

ChildRun RunChecked(const ChildMeasurer& measurer, const std::vector<std::string>& command) {
  ChildRun run = measurer.Run(command);
  if (run.Status != 0) {
    std::string text;
    for (const std::string& word : command) text += " " + word;
    throw std::runtime_error("exit status " + std::to_string(run.Status) + " from" + text);
  }
  return run;
}

void Expect(const ChildRun& run, const std::string& expected, const std::string& what) {
  if (run.Output != expected)
    throw std::runtime_error(what + " said \"" + run.Output + "\", expected \"" + expected + "\"");
}

// Best wall time and peak memory of the update and of its floor, run in
// turns, which one goes first alternating: the update's write of the list file
// may still be settling when the next program starts.
UpdateFigures Compare(const ChildMeasurer& measurer, int runs, const std::string& kind,
                      const std::vector<std::string>& update, const std::vector<std::string>& floor) {
  UpdateFigures figures;
  figures.Kind = kind;
  figures.UpdateMs = figures.FloorMs = std::numeric_limits<double>::infinity();
  for (int run = 0; run < runs; ++run) {
    ChildRun updated, floored;
    if (run % 2 == 0) {
      updated = RunChecked(measurer, update);
      floored = RunChecked(measurer, floor);
    } else {
      floored = RunChecked(measurer, floor);
      updated = RunChecked(measurer, update);
    }
    figures.UpdateMs = std::min(figures.UpdateMs, updated.WallMs);
    figures.FloorMs = std::min(figures.FloorMs, floored.WallMs);
    figures.UpdateRssKib = std::max(figures.UpdateRssKib, updated.MaxRssKib);
    figures.FloorRssKib = std::max(figures.FloorRssKib, floored.MaxRssKib);
  }
  return figures;
}

void MeasureCatalogue(const Programs& programs, const ChildMeasurer& measurer, const Options& options,
                      const fs::path& directory, std::size_t count, BenchReport& report) {
  std::cerr << "generating " << count << " worksheets in " << directory.string() << "\n";
  fs::create_directory(directory);
  const CorpusSummary corpus = WriteWorksheetCorpus(directory, count);
  const std::string n = std::to_string(count);
  const std::string dir = directory.string();

  const std::vector<std::string> complete{programs.Kaldrex, "--update", "--complete", dir};
  const std::vector<std::string> incremental{programs.Kaldrex, "--update", dir};
  const std::vector<std::string> read_floor{programs.Floor, "read", dir};
  const std::vector<std::string> list_floor{programs.Floor, "list", dir};

  // First runs warm the page cache and check that everyone sees the same worksheets.
  std::cerr << "measuring updates of " << count << " worksheets\n";
  Expect(RunChecked(measurer, complete), n + " worksheets: " + n + " read, 0 kept, 0 dropped\n", "complete update");
  Expect(RunChecked(measurer, read_floor), n + " worksheets, " + std::to_string(corpus.Bytes) + " bytes read\n",
         "read floor");
  UpdateFigures figures = Compare(measurer, options.Runs, "complete", complete, read_floor);
  figures.Worksheets = count;
  report.Updates.push_back(figures);

  Expect(RunChecked(measurer, incremental), n + " worksheets: 0 read, " + n + " kept, 0 dropped\n",
         "incremental update");
  const ChildRun listed = RunChecked(measurer, list_floor);
  if (!listed.Output.starts_with(n + " worksheets, ")) throw std::runtime_error("list floor said " + listed.Output);
  figures = Compare(measurer, options.Runs, "incremental", incremental, list_floor);
  figures.Worksheets = count;
  report.Updates.push_back(figures);
}

FirstPageFigures MeasureFirstPage(const Programs& programs, const ChildMeasurer& measurer, const fs::path& directory,
                                  int runs) {
  std::cerr << "measuring the browse screen\n";
  const ChildRun run = RunChecked(measurer, {programs.Browse, directory.string(), std::to_string(runs)});
  FirstPageFigures figures;
  std::istringstream numbers(run.Output);
  if (!(numbers >> figures.WholeMs >> figures.ReadMs >> figures.LoadMs >> figures.DrawMs >> figures.Lines))
    throw std::runtime_error("browse bench said " + run.Output);
  return figures;
}

int Bench(const Options& options) {
  const Programs programs;
  const fs::path parent = options.WorkDir.empty() ? fs::path("/tmp") : options.WorkDir;
  const ScratchDirectory scratch(parent);
  const ChildMeasurer measurer(programs.Measure, scratch.path() / "child-output");

  BenchReport report;
  report.Runs = options.Runs;
  report.Machine = MachineText(scratch.path());
  report.BaselineRssKib = RunChecked(measurer, {programs.Kaldrex, "--version"}).MaxRssKib;

  fs::path largest;
  for (const std::size_t count : options.Sizes) {
    if (!largest.empty()) fs::remove_all(largest);
    largest = scratch.path() / ("worksheets-" + std::to_string(count));
    MeasureCatalogue(programs, measurer, options, largest, count, report);
  }
  constexpr int kBrowseRunsPerUpdateRun = 4;
  report.FirstPage = MeasureFirstPage(programs, measurer, largest, options.Runs * kBrowseRunsPerUpdateRun);
  std::cout << FormatReport(report);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Bench(ParseOptions(argc, argv));
  } catch (const std::invalid_argument& wrong) {
    std::cerr << "kaldrex_bench: " << wrong.what()
              << "\nusage: kaldrex_bench [--runs R] [--sizes N[,N...]] [--work-dir DIRECTORY]\n";
    return 2;
  } catch (const std::exception& failure) {
    std::cerr << "kaldrex_bench: " << failure.what() << "\n";
    return 1;
  }
}
