// kaldrex_browse_bench DIRECTORY RUNS
//
// How long the browse screen takes to show the first page of DIRECTORY's list
// file, on a headless screen: Browse reads the file, loads it, draws the bars
// and the first page, and an ESC ends it. Prints the best of RUNS for the whole
// and for its three parts on their own (reading the file, parsing the listing,
// drawing the page), in milliseconds, and the catalogue lines loaded.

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
  std::printf("%.3f %.3f %.3f %.3f %d\n", whole.Ms, reading.Ms, loading.Ms, drawing.Ms, lines);
  return 0;
}
