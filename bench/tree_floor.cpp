// kaldrex_tree_floor all|wk1 ROOT [THREADS]
//
// The least a recursive export (all: every file of the worksheet family) or
// a recursive complete update (wk1: the .WK1 files alone) of the tree below
// ROOT can cost, as a child process of its own: every directory listed once
// (readdir, an fstatat for each entry whose type readdir leaves open), and
// every file looked at opened, read whole and closed. With THREADS above 1
// the directories are shared out as they are found, from one queue, so the
// listing and the reads of the whole tree go on side by side; nothing is
// kept of a directory once it is done. Prints what it saw, so the driver can
// check it saw what the program saw.

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr std::string_view kFamily[] = {".wks", ".wk1", ".wk3", ".wk4", ".123", ".wq1", ".wq2",
                                        ".wb1", ".wb2", ".wrk", ".wr1", ".fm3", ".wb3", ".qpw"};

bool Wanted(std::string_view name, bool all) {
  if (name.starts_with('.') || name.size() < 4) return false;
  const std::string_view extension = name.substr(name.size() - 4);
  if (!all) return strncasecmp(extension.data(), ".wk1", 4) == 0;
  for (const std::string_view family : kFamily)
    if (strncasecmp(extension.data(), family.data(), 4) == 0) return true;
  return false;
}

struct Tally {
  std::size_t Directories = 0;
  std::size_t Files = 0;
  std::size_t Bytes = 0;
};

class Walk {
 public:
  Walk(std::string root, bool all) : All_(all) { Pending_.push_back(std::move(root)); }

  // Works on directories until none is left and none is being listed.
  void Work(Tally& tally) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
      std::string directory;
      {
        std::unique_lock lock(Mutex_);
        Changed_.wait(lock, [&] { return !Pending_.empty() || Busy_ == 0; });
        if (Pending_.empty()) return;
        directory = std::move(Pending_.front());
        Pending_.pop_front();
        ++Busy_;
      }
      Visit(directory, buffer, tally);
      const std::lock_guard lock(Mutex_);
      --Busy_;
      Changed_.notify_all();
    }
  }

 private:
  void Visit(const std::string& directory, std::vector<char>& buffer, Tally& tally) {
    const int dir_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return;
    DIR* dir = ::fdopendir(dir_fd);
    ++tally.Directories;
    std::vector<std::string> found;
    while (const dirent* record = ::readdir(dir)) {
      const std::string_view name(record->d_name);
      if (name == "." || name == "..") continue;
      unsigned char type = record->d_type;
      struct stat status {};
      if (type == DT_UNKNOWN && ::fstatat(dir_fd, record->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0)
        type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_UNKNOWN;
      if (type == DT_DIR && !name.starts_with('.')) {
        found.push_back(directory + "/" + record->d_name);
      } else if (Wanted(name, All_) && ::fstatat(dir_fd, record->d_name, &status, 0) == 0 && S_ISREG(status.st_mode)) {
        const int fd = ::openat(dir_fd, record->d_name, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        ++tally.Files;
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) tally.Bytes += static_cast<std::size_t>(n);
        ::close(fd);
      }
    }
    ::closedir(dir);
    if (found.empty()) return;
    const std::lock_guard lock(Mutex_);
    for (std::string& sub : found) Pending_.push_back(std::move(sub));
    Changed_.notify_all();
  }

  const bool All_;
  std::mutex Mutex_;
  std::condition_variable Changed_;
  std::deque<std::string> Pending_;
  int Busy_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const bool known = argc >= 3 && argc <= 4 && (std::strcmp(argv[1], "all") == 0 || std::strcmp(argv[1], "wk1") == 0);
  const int threads = argc == 4 ? std::atoi(argv[3]) : 1;
  if (!known || threads < 1) {
    std::fprintf(stderr, "usage: %s all|wk1 ROOT [THREADS]\n", argv[0]);
    return 2;
  }
  Walk walk(argv[2], std::strcmp(argv[1], "all") == 0);
  std::vector<Tally> tallies(static_cast<std::size_t>(threads));
  {
    std::vector<std::jthread> others;
    for (int worker = 1; worker < threads; ++worker)
      others.emplace_back([&, worker] { walk.Work(tallies[static_cast<std::size_t>(worker)]); });
    walk.Work(tallies[0]);
  }
  Tally total;
  for (const Tally& tally : tallies) {
    total.Directories += tally.Directories;
    total.Files += tally.Files;
    total.Bytes += tally.Bytes;
  }
  std::printf("%zu directories, %zu files, %zu bytes read\n", total.Directories, total.Files, total.Bytes);
  return 0;
}
