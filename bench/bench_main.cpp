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
  std::string kaldrex = KALDREX_BINARY;
  std::string floor = KALDREX_FLOOR_BINARY;
  std::string measure = KALDREX_MEASURE_BINARY;
  std::string browse = KALDREX_BROWSE_BENCH_BINARY;
};

struct Options {
  int runs = 5;
  std::vector<std::size_t> sizes{10'000, 100'000};
  fs::path work_dir;  // empty: a fresh one under /tmp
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
      options.runs = static_cast<int>(ParseCount(value));
    } else if (option == "--sizes") {
      options.sizes.clear();
      for (std::size_t start = 0; start <= value.size();) {
        const std::size_t comma = std::min(value.find(',', start), value.size());
        options.sizes.push_back(ParseCount(value.substr(start, comma - start)));
        start = comma + 1;
      }
      std::sort(options.sizes.begin(), options.sizes.end());
    } else if (option == "--work-dir") {
      options.work_dir = value;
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
    const char* name;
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
  if (run.output != expected)
    throw std::runtime_error(what + " said \"" + run.output + "\", expected \"" + expected + "\"");
}

// Best wall time and peak memory of the update and of its floor, run in
// turns, which one goes first alternating: the update's write of the list file
// may still be settling when the next program starts.
UpdateFigures Compare(const ChildMeasurer& measurer, int runs, const std::string& kind,
                      const std::vector<std::string>& update, const std::vector<std::string>& floor) {
  UpdateFigures figures;
  figures.kind = kind;
  figures.update_ms = figures.floor_ms = std::numeric_limits<double>::infinity();
  for (int run = 0; run < runs; ++run) {
    ChildRun updated, floored;
    if (run % 2 == 0) {
      updated = RunChecked(measurer, update);
      floored = RunChecked(measurer, floor);
    } else {
      floored = RunChecked(measurer, floor);
      updated = RunChecked(measurer, update);
    }
    figures.update_ms = std::min(figures.update_ms, updated.wall_ms);
    figures.floor_ms = std::min(figures.floor_ms, floored.wall_ms);
    figures.update_rss_kib = std::max(figures.update_rss_kib, updated.max_rss_kib);
    figures.floor_rss_kib = std::max(figures.floor_rss_kib, floored.max_rss_kib);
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

  const std::vector<std::string> complete{programs.kaldrex, "--update", "--complete", dir};
  const std::vector<std::string> incremental{programs.kaldrex, "--update", dir};
  const std::vector<std::string> read_floor{programs.floor, "read", dir};
  const std::vector<std::string> list_floor{programs.floor, "list", dir};

  // First runs warm the page cache and check that everyone sees the same worksheets.
  std::cerr << "measuring updates of " << count << " worksheets\n";
  Expect(RunChecked(measurer, complete), n + " worksheets: " + n + " read, 0 kept, 0 dropped\n", "complete update");
  Expect(RunChecked(measurer, read_floor), n + " worksheets, " + std::to_string(corpus.Bytes) + " bytes read\n",
         "read floor");
  UpdateFigures figures = Compare(measurer, options.runs, "complete", complete, read_floor);
  figures.worksheets = count;
  report.updates.push_back(figures);

  Expect(RunChecked(measurer, incremental), n + " worksheets: 0 read, " + n + " kept, 0 dropped\n",
         "incremental update");
  const ChildRun listed = RunChecked(measurer, list_floor);
  if (!listed.output.starts_with(n + " worksheets, ")) throw std::runtime_error("list floor said " + listed.output);
  figures = Compare(measurer, options.runs, "incremental", incremental, list_floor);
  figures.worksheets = count;
  report.updates.push_back(figures);
}

FirstPageFigures MeasureFirstPage(const Programs& programs, const ChildMeasurer& measurer, const fs::path& directory,
                                  int runs) {
  std::cerr << "measuring the browse screen\n";
  const ChildRun run = RunChecked(measurer, {programs.browse, directory.string(), std::to_string(runs)});
  FirstPageFigures figures;
  std::istringstream numbers(run.output);
  if (!(numbers >> figures.whole_ms >> figures.read_ms >> figures.load_ms >> figures.draw_ms >> figures.lines))
    throw std::runtime_error("browse bench said " + run.output);
  return figures;
}

int Bench(const Options& options) {
  const Programs programs;
  const fs::path parent = options.work_dir.empty() ? fs::path("/tmp") : options.work_dir;
  const ScratchDirectory scratch(parent);
  const ChildMeasurer measurer(programs.measure, scratch.path() / "child-output");

  BenchReport report;
  report.runs = options.runs;
  report.machine = MachineText(scratch.path());
  report.baseline_rss_kib = RunChecked(measurer, {programs.kaldrex, "--version"}).max_rss_kib;

  fs::path largest;
  for (const std::size_t count : options.sizes) {
    if (!largest.empty()) fs::remove_all(largest);
    largest = scratch.path() / ("worksheets-" + std::to_string(count));
    MeasureCatalogue(programs, measurer, options, largest, count, report);
  }
  constexpr int kBrowseRunsPerUpdateRun = 4;
  report.first_page = MeasureFirstPage(programs, measurer, largest, options.runs * kBrowseRunsPerUpdateRun);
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
