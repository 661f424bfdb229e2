// kaldrex_bench [--runs R] [--sizes N[,N...]] [--trees DxF[,DxF...]] [--threads T] [--work-dir DIRECTORY]
//
// Generates catalogues of N worksheets (10,000 and 100,000 unless told
// otherwise) under a temporary directory and measures, as child processes side
// by side: complete updates (warm, and cold with the corpus's pages evicted
// before every run, unless the directory is on tmpfs) and incremental updates
// with everything stored, each with T threads (the program's default unless
// told otherwise) and with one, beside their floors on one thread and on T
// threads, complete ones beside the io_uring floor on T threads too, and the
// export of the same directory beside its complete update; then the browse
// screen's first page and a find in it, and how soon a stop ends an update;
// then trees of D directories of F files of mixed formats (1000x100 and
// 10000x5 unless told otherwise), exported and updated recursively beside
// their floors. Prints the tables with the aims, and removes what it
// generated.

#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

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
#include "platform/thread_count.h"
#include "stop_latency.h"
#include "tree_corpus.h"
#include "tree_report.h"
#include "worksheet_corpus.h"

namespace {

namespace fs = std::filesystem;
using namespace kaldrex::bench;

struct Programs {
  std::string Kaldrex = KALDREX_BINARY;
  std::string Floor = KALDREX_FLOOR_BINARY;
  std::string Measure = KALDREX_MEASURE_BINARY;
  std::string Browse = KALDREX_BROWSE_BENCH_BINARY;
  std::string TreeFloor = KALDREX_TREE_FLOOR_BINARY;
};

// A tree of Directories directories of FilesEach files each.
struct TreeShape {
  std::size_t Directories = 0;
  std::size_t FilesEach = 0;
};

struct Options {
  int Runs = 5;
  std::vector<std::size_t> Sizes{10'000, 100'000};
  std::vector<TreeShape> Trees{{1'000, 100}, {10'000, 5}};
  unsigned Threads = kaldrex::ThreadCountFromEnvironment();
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
    } else if (option == "--trees") {
      options.Trees.clear();
      for (std::size_t start = 0; start <= value.size();) {
        const std::size_t comma = std::min(value.find(',', start), value.size());
        const std::string_view shape = value.substr(start, comma - start);
        const std::size_t times = shape.find('x');
        if (times == std::string_view::npos) throw std::invalid_argument("not DxF: " + std::string(shape));
        options.Trees.push_back({ParseCount(shape.substr(0, times)), ParseCount(shape.substr(times + 1))});
        start = comma + 1;
      }
    } else if (option == "--threads") {
      options.Threads = static_cast<unsigned>(ParseCount(value));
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

constexpr decltype(statfs::f_type) kTmpfsMagic = 0x01021994;

// Why pages cannot be evicted under where, or empty when they can: tmpfs
// keeps its files in the page cache alone, so posix_fadvise drops nothing.
std::string ColdRefusal(const fs::path& where) {
  struct statfs status {};
  if (::statfs(where.c_str(), &status) == 0 && status.f_type == kTmpfsMagic)
    return "the worksheets are on tmpfs, whose pages cannot be evicted (give --work-dir on a disk)";
  return {};
}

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
      {0xEF53, "ext4"}, {kTmpfsMagic, "tmpfs"}, {0x58465342, "xfs"}, {0x9123683E, "btrfs"}, {0x794C7630, "overlayfs"}};
  std::string file_system = "an unknown file system";
  struct statfs status {};
  if (::statfs(where.c_str(), &status) == 0) {
    for (const KnownFileSystem& known : kKnown)
      if (status.f_type == known.magic) file_system = known.name;
  }
  return cpu + ", " + std::to_string(kaldrex::UsableCpus()) + " CPUs usable, worksheets on " + file_system;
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

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Makes every file in directory leave the page cache: their pages are
// written out first, then dropped with posix_fadvise; nothing else of the
// machine's caches is touched.
void EvictPages(const fs::path& directory) {
  const int dir_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) throw std::runtime_error("cannot open " + directory.string());
  ::syncfs(dir_fd);  // a dirty page cannot be dropped
  ::close(dir_fd);
  for (const fs::directory_entry& item : fs::directory_iterator(directory)) {
    const int fd = ::open(item.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;  // gone, or not a file: nothing cached to drop
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

// One program measured: its command, and KALDREX_THREADS while it runs.
struct Contender {
  std::vector<std::string> Command;
  std::string Threads;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Every contender runs once a round, the order turning by one each round so
// none always comes first (after another's writes, or on a machine just woken);
// with cold set, the corpus's pages are evicted before every run.
std::vector<Timing> SideBySide(const ChildMeasurer& measurer, int runs, const std::vector<Contender>& contenders,
                               bool cold, const fs::path& directory) {
  std::vector<std::vector<double>> times(contenders.size());
  std::vector<Timing> timings(contenders.size());
  for (int run = 0; run < runs; ++run) {
    for (std::size_t turn = 0; turn < contenders.size(); ++turn) {
      const std::size_t at = (static_cast<std::size_t>(run) + turn) % contenders.size();
      if (cold) EvictPages(directory);
      ::setenv(kaldrex::kThreadsVariable, contenders[at].Threads.c_str(), 1);
      const ChildRun measured = RunChecked(measurer, contenders[at].Command);
      times[at].push_back(measured.WallMs);
      timings[at].PeakRssKib = std::max(timings[at].PeakRssKib, measured.MaxRssKib);
    }
  }
  ::unsetenv(kaldrex::kThreadsVariable);
  for (std::size_t at = 0; at < contenders.size(); ++at) timings[at].MedianMs = Median(times[at]);
  return timings;
}

UpdateFigures MeasureUpdate(const ChildMeasurer& measurer, const Options& options, UpdateKind kind, bool cold,
                            const std::vector<std::string>& update, const std::vector<std::string>& floor,
                            const std::vector<std::string>& uring_floor, const fs::path& directory, std::size_t count) {
  const std::string threads = std::to_string(options.Threads);
  std::vector<std::string> parallel_floor = floor;
  parallel_floor.push_back(threads);
  std::vector<Contender> contenders{{update, threads}, {update, "1"}, {floor, "1"}, {parallel_floor, "1"}};
  if (!uring_floor.empty()) {
    std::vector<std::string> command = uring_floor;
    command.push_back(threads);
    contenders.push_back({command, "1"});
  }
  const std::vector<Timing> timings = SideBySide(measurer, options.Runs, contenders, cold, directory);
  UpdateFigures figures;
  figures.Kind = kind;
  figures.Cold = cold;
  figures.Worksheets = count;
  figures.Threads = options.Threads;
  figures.Program = timings[0];
  figures.ProgramOneThread = timings[1];
  figures.SingleFloor = timings[2];
  figures.ParallelFloor = timings[3];
  if (!uring_floor.empty()) figures.UringFloor = timings[4];
  figures.ListFileBytes = static_cast<std::size_t>(fs::file_size(directory / "List123.Txt"));
  return figures;
}

void MeasureCatalogue(const Programs& programs, const ChildMeasurer& measurer, const Options& options,
                      const fs::path& directory, std::size_t count, bool cold_too, BenchReport& report) {
  std::cerr << "generating " << count << " worksheets in " << directory.string() << "\n";
  fs::create_directory(directory);
  const CorpusSummary corpus = WriteWorksheetCorpus(directory, count);
  const std::string n = std::to_string(count);
  const std::string dir = directory.string();

  const std::vector<std::string> complete{programs.Kaldrex, "--update", "--complete", dir};
  const std::vector<std::string> incremental{programs.Kaldrex, "--update", dir};
  const std::vector<std::string> read_floor{programs.Floor, "read", dir};
  const std::vector<std::string> list_floor{programs.Floor, "list", dir};
  std::vector<std::string> uring_floor{programs.Floor, "uring", dir, std::to_string(options.Threads)};

  // First runs warm the page cache and check that everyone sees the same worksheets.
  std::cerr << "measuring updates of " << count << " worksheets\n";
  const std::string read_all = n + " worksheets: " + n + " read, 0 kept, 0 dropped\n";
  const std::string floor_read = n + " worksheets, " + std::to_string(corpus.Bytes) + " bytes read\n";
  Expect(RunChecked(measurer, complete), read_all, "complete update");
  Expect(RunChecked(measurer, read_floor), floor_read, "read floor");
  std::vector<std::string> parallel_read_floor = read_floor;
  parallel_read_floor.push_back(std::to_string(options.Threads));
  Expect(RunChecked(measurer, parallel_read_floor), floor_read, "parallel read floor");
  // Where the kernel (or the build) has no io_uring, that floor is left out.
  const ChildRun uring_run = measurer.Run(uring_floor);
  if (uring_run.Status == 0) {
    Expect(uring_run, floor_read, "io_uring floor");
    uring_floor.pop_back();  // MeasureUpdate gives the thread count
  } else {
    std::cerr << "  no io_uring floor (exit status " << uring_run.Status << ")\n";
    uring_floor.clear();
  }
  for (const bool cold : {false, true}) {
    if (cold && !cold_too) continue;
    std::cerr << "  complete, " << (cold ? "cold" : "warm") << "\n";
    report.Updates.push_back(MeasureUpdate(measurer, options, UpdateKind::kComplete, cold, complete, read_floor,
                                           uring_floor, directory, count));
  }

  Expect(RunChecked(measurer, incremental), n + " worksheets: 0 read, " + n + " kept, 0 dropped\n",
         "incremental update");
  const ChildRun listed = RunChecked(measurer, list_floor);
  if (!listed.Output.starts_with(n + " worksheets, ")) throw std::runtime_error("list floor said " + listed.Output);
  std::cerr << "  incremental, warm\n";
  report.Updates.push_back(
      MeasureUpdate(measurer, options, UpdateKind::kIncremental, false, incremental, list_floor, {}, directory, count));
}

// The export of a directory of worksheets beside its complete update and the
// parallel read floor, on the same threads.
DirectoryExportFigures MeasureDirectoryExport(const Programs& programs, const ChildMeasurer& measurer,
                                              const Options& options, const fs::path& directory, std::size_t count) {
  std::cerr << "  export of the directory\n";
  const std::string dir = directory.string();
  const std::string threads = std::to_string(options.Threads);
  const std::vector<std::string> exported{programs.Kaldrex, "--export", "csv", dir};
  const ChildRun first = RunChecked(measurer, exported);
  if (static_cast<std::size_t>(std::count(first.Output.begin(), first.Output.end(), '\n')) != count + 1)
    throw std::runtime_error("the export did not list every worksheet");
  const std::vector<Timing> timings = SideBySide(measurer, options.Runs,
                                                 {{exported, threads},
                                                  {{programs.Kaldrex, "--update", "--complete", dir}, threads},
                                                  {{programs.Floor, "read", dir, threads}, "1"}},
                                                 false, directory);
  return {count, options.Threads, timings[0], timings[1], timings[2]};
}

// A generated tree exported and updated recursively beside its floors; the
// peak memory of each beside the same mode in one directory of the tree.
TreeFigures MeasureTree(const Programs& programs, const ChildMeasurer& measurer, const Options& options,
                        const fs::path& root, TreeShape shape) {
  std::cerr << "generating a tree of " << shape.Directories << " directories of " << shape.FilesEach << " files\n";
  fs::create_directory(root);
  const TreeSummary corpus = WriteTreeCorpus(root, shape.Directories, shape.FilesEach);
  const std::string dir = root.string();
  const std::string threads = std::to_string(options.Threads);
  const std::vector<std::string> exported{programs.Kaldrex, "--export", "csv", "--recursive", dir};
  const std::vector<std::string> updated{programs.Kaldrex, "--update", "--complete", "--recursive", dir};
  const std::vector<std::string> all_floor{programs.TreeFloor, "all", dir};
  const std::vector<std::string> wk1_floor{programs.TreeFloor, "wk1", dir};
  const auto with_threads = [&](std::vector<std::string> command) {
    command.push_back(threads);
    return command;
  };

  std::cerr << "measuring the tree\n";
  const ChildRun listed = RunChecked(measurer, exported);
  if (static_cast<std::size_t>(std::count(listed.Output.begin(), listed.Output.end(), '\n')) != corpus.Files + 1)
    throw std::runtime_error("the export did not list every file");
  Expect(RunChecked(measurer, updated),
         std::to_string(corpus.Directories) + " directories updated, 0 failed; " + std::to_string(corpus.Worksheets) +
             " worksheets: " + std::to_string(corpus.Worksheets) + " read, 0 kept, 0 dropped\n",
         "recursive update");
  Expect(RunChecked(measurer, with_threads(all_floor)),
         std::to_string(corpus.Directories + corpus.Directories / 100 + (corpus.Directories % 100 != 0) + 1) +
             " directories, " + std::to_string(corpus.Files) + " files, " + std::to_string(corpus.FileBytes) +
             " bytes read\n",
         "tree floor");
  const std::vector<Timing> timings = SideBySide(measurer, options.Runs,
                                                 {{exported, threads},
                                                  {exported, "1"},
                                                  {with_threads(all_floor), "1"},
                                                  {all_floor, "1"},
                                                  {updated, threads},
                                                  {updated, "1"},
                                                  {with_threads(wk1_floor), "1"},
                                                  {wk1_floor, "1"}},
                                                 false, root);
  TreeFigures figures;
  figures.Directories = corpus.Directories;
  figures.FilesEach = shape.FilesEach;
  figures.Files = corpus.Files;
  figures.Worksheets = corpus.Worksheets;
  figures.Threads = options.Threads;
  figures.Export = timings[0];
  figures.ExportOneThread = timings[1];
  figures.ExportFloor = timings[2];
  figures.ExportFloorOneThread = timings[3];
  figures.Update = timings[4];
  figures.UpdateOneThread = timings[5];
  figures.UpdateFloor = timings[6];
  figures.UpdateFloorOneThread = timings[7];
  // Every directory holds as many files as the next: the first one stands for the largest.
  const std::string one = (root / "g000" / "d00").string();
  const std::vector<Timing> single = SideBySide(measurer, options.Runs,
                                                {{{programs.Kaldrex, "--update", "--complete", one}, threads},
                                                 {{programs.Kaldrex, "--export", "csv", one}, threads}},
                                                false, root);
  figures.SingleDirectoryUpdateRssKib = single[0].PeakRssKib;
  figures.SingleDirectoryExportRssKib = single[1].PeakRssKib;
  return figures;
}

FirstPageFigures MeasureFirstPage(const Programs& programs, const ChildMeasurer& measurer, const fs::path& directory,
                                  int runs) {
  std::cerr << "measuring the browse screen\n";
  const ChildRun run = RunChecked(measurer, {programs.Browse, directory.string(), std::to_string(runs)});
  FirstPageFigures figures;
  std::istringstream numbers(run.Output);
  if (!(numbers >> figures.WholeMs >> figures.ReadMs >> figures.ParseMs >> figures.DrawMs >> figures.Lines >>
        figures.FindOpenMs >> figures.FindSlowestKeyMs >> figures.FindKeys))
    throw std::runtime_error("browse bench said " + run.Output);
  return figures;
}

// SIGINT at a tenth, four tenths and seven tenths of the largest complete update's
// time (warm), each the given number of runs.
std::vector<StopFigures> MeasureStopMoments(const Programs& programs, const Options& options, const fs::path& directory,
                                            const BenchReport& report) {
  const auto complete = std::find_if(report.Updates.rbegin(), report.Updates.rend(),
                                     [](const UpdateFigures& f) { return f.Kind == UpdateKind::kComplete && !f.Cold; });
  if (complete == report.Updates.rend()) return {};
  std::cerr << "measuring how soon Ctrl-C ends an update\n";
  const double whole = complete->Program.MedianMs;
  ::setenv(kaldrex::kThreadsVariable, std::to_string(options.Threads).c_str(), 1);
  std::vector<StopFigures> stops = MeasureStops({programs.Kaldrex, "--update", "--complete", directory.string()},
                                                {whole * 0.1, whole * 0.4, whole * 0.7}, options.Runs);
  ::unsetenv(kaldrex::kThreadsVariable);
  for (StopFigures& stop : stops) {
    stop.Worksheets = complete->Worksheets;
    stop.UpdateMs = whole;
  }
  return stops;
}

int Bench(const Options& options) {
  const Programs programs;
  const fs::path parent = options.WorkDir.empty() ? fs::path("/tmp") : options.WorkDir;
  const ScratchDirectory scratch(parent);
  const ChildMeasurer measurer(programs.Measure, scratch.path() / "child-output");

  BenchReport report;
  report.Runs = options.Runs;
  report.Machine = MachineText(scratch.path());
  report.Cpus = static_cast<unsigned>(kaldrex::UsableCpus());
  report.ColdSkipped = ColdRefusal(scratch.path());
  const std::string load_before = LoadAverage();
  report.BaselineRssKib = RunChecked(measurer, {programs.Kaldrex, "--version"}).MaxRssKib;

  fs::path largest;
  std::vector<DirectoryExportFigures> exports;
  for (const std::size_t count : options.Sizes) {
    if (!largest.empty()) fs::remove_all(largest);
    largest = scratch.path() / ("worksheets-" + std::to_string(count));
    MeasureCatalogue(programs, measurer, options, largest, count, report.ColdSkipped.empty(), report);
    exports.push_back(MeasureDirectoryExport(programs, measurer, options, largest, count));
  }
  constexpr int kBrowseRunsPerUpdateRun = 4;
  if (!largest.empty()) {
    report.FirstPage = MeasureFirstPage(programs, measurer, largest, options.Runs * kBrowseRunsPerUpdateRun);
    report.Stops = MeasureStopMoments(programs, options, largest, report);
    fs::remove_all(largest);
  }
  std::vector<TreeFigures> trees;
  for (const TreeShape shape : options.Trees) {
    const fs::path root = scratch.path() / "tree";
    trees.push_back(MeasureTree(programs, measurer, options, root, shape));
    fs::remove_all(root);
  }
  report.Load = load_before + " at the start, " + LoadAverage() + " at the end";
  std::cout << FormatReport(report) << FormatTreeReport(trees, exports);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Bench(ParseOptions(argc, argv));
  } catch (const std::invalid_argument& wrong) {
    std::cerr << "kaldrex_bench: " << wrong.what()
              << "\nusage: kaldrex_bench [--runs R] [--sizes N[,N...]] [--trees DxF[,DxF...]] [--threads T] "
                 "[--work-dir DIRECTORY]\n";
    return 2;
  } catch (const std::exception& failure) {
    std::cerr << "kaldrex_bench: " << failure.what() << "\n";
    return 1;
  }
}
