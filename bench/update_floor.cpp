// kaldrex_floor read DIRECTORY [THREADS]
// kaldrex_floor list DIRECTORY [THREADS]
//
// The least an update of DIRECTORY's catalogue can cost, as a child process of
// its own, to set the update's times against:
//   read  lists the worksheets (one readdir pass, an fstatat each), then opens,
//         reads whole and closes every one of them: what a complete update reads;
//   list  lists the worksheets the same way and reads the list file (and the
//         names file beside it, when there is one) whole: what an
//         incremental update with everything stored reads.
// With THREADS above 1 (1 by default) the fstatat calls and the reads are
// spread over that many threads: each thread claims the next few worksheets
// from one atomic index, examines them and reads them, all in one go.
// Prints what it saw, so the driver can check it saw what the update saw.

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kClaimedAtOnce = 4;

bool IsWorksheetName(std::string_view name) {
  if (name.starts_with('.')) return false;
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && name.size() - dot == 4 && strncasecmp(name.data() + dot, ".wk1", 4) == 0;
}

[[noreturn]] void Fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "kaldrex_floor: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
  std::exit(1);
}

// The worksheet names of the current directory, in readdir order.
std::vector<std::string> ReadNames(DIR* dir) {
  std::vector<std::string> names;
  while (const dirent* record = ::readdir(dir))
    if (IsWorksheetName(record->d_name)) names.emplace_back(record->d_name);
  return names;
}

// Reads the file whole into buffer; returns the bytes read.
std::size_t ReadWhole(const char* name, std::size_t size_hint, std::vector<char>& buffer) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("cannot open", name);
  if (buffer.size() < size_hint + 1) buffer.resize(size_hint + 1);
  std::size_t total = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data() + total, buffer.size() - total);
    if (n < 0) Fail("cannot read", name);
    total += static_cast<std::size_t>(n);
    // A short read of the size the listing gave is the end: no extra read for it.
    if (n == 0 || total >= size_hint) break;
  }
  ::close(fd);
  return total;
}

struct Tally {
  std::size_t Worksheets = 0;  // regular files among the names
  std::size_t Bytes = 0;       // read from them
};

// Examines (and with read set, reads) names[begin, end).
void Visit(int dir_fd, const std::vector<std::string>& names, std::size_t begin, std::size_t end, bool read,
           std::vector<char>& buffer, Tally& tally) {
  for (std::size_t at = begin; at < end; ++at) {
    struct stat status {};
    if (::fstatat(dir_fd, names[at].c_str(), &status, 0) != 0 || !S_ISREG(status.st_mode)) continue;
    ++tally.Worksheets;
    if (read) tally.Bytes += ReadWhole(names[at].c_str(), static_cast<std::size_t>(status.st_size), buffer);
  }
}

Tally VisitAll(int dir_fd, const std::vector<std::string>& names, bool read, unsigned threads) {
  if (threads <= 1) {
    std::vector<char> buffer;
    Tally tally;
    Visit(dir_fd, names, 0, names.size(), read, buffer, tally);
    return tally;
  }
  std::atomic<std::size_t> next{0};
  std::vector<Tally> tallies(threads);
  const auto work = [&](unsigned worker) {
    std::vector<char> buffer;
    Tally tally;
    for (;;) {
      const std::size_t begin = next.fetch_add(kClaimedAtOnce, std::memory_order_relaxed);
      if (begin >= names.size()) break;
      Visit(dir_fd, names, begin, std::min(begin + kClaimedAtOnce, names.size()), read, buffer, tally);
    }
    tallies[worker] = tally;
  };
  std::vector<std::jthread> others;
  for (unsigned worker = 1; worker < threads; ++worker) others.emplace_back(work, worker);
  work(0);
  others.clear();
  Tally total;
  for (const Tally& tally : tallies) {
    total.Worksheets += tally.Worksheets;
    total.Bytes += tally.Bytes;
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const bool known = argc >= 3 && argc <= 4 && (std::strcmp(argv[1], "read") == 0 || std::strcmp(argv[1], "list") == 0);
  const int threads = argc == 4 ? std::atoi(argv[3]) : 1;
  if (!known || threads < 1) {
    std::fprintf(stderr, "usage: %s read|list DIRECTORY [THREADS]\n", argv[0]);
    return 2;
  }
  if (::chdir(argv[2]) != 0) Fail("cannot enter", argv[2]);
  DIR* dir = ::opendir(".");
  if (dir == nullptr) Fail("cannot list", ".");
  const std::vector<std::string> names = ReadNames(dir);
  const bool read = std::strcmp(argv[1], "read") == 0;
  Tally tally = VisitAll(::dirfd(dir), names, read, static_cast<unsigned>(threads));
  ::closedir(dir);
  if (!read) {
    struct stat status {};
    const std::string list_file = "List123.Txt";
    if (::stat(list_file.c_str(), &status) != 0) Fail("cannot stat", list_file);
    std::vector<char> buffer;
    tally.Bytes = ReadWhole(list_file.c_str(), static_cast<std::size_t>(status.st_size), buffer);
    const std::string names_file = ".List123.Names";
    if (::stat(names_file.c_str(), &status) == 0)
      tally.Bytes += ReadWhole(names_file.c_str(), static_cast<std::size_t>(status.st_size), buffer);
  }
  std::printf("%zu worksheets, %zu bytes read\n", tally.Worksheets, tally.Bytes);
  return 0;
}
