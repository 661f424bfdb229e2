// kaldrex_floor read DIRECTORY
// kaldrex_floor list DIRECTORY
//
// The least an update of DIRECTORY's catalogue can cost, as a child process of
// its own, to set the update's times against:
//   read  lists the worksheets with their sizes and dates, then opens, reads
//         whole and closes every one of them (what a complete update reads);
//   list  lists the worksheets with their sizes and dates and reads the list
//         file whole (what an incremental update with everything stored reads).
// Prints what it saw, so the driver can check it saw what the update saw.

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Listed {
  std::string Name;
  off_t Size = 0;
};

bool IsWorksheetName(std::string_view name) {
  if (name.starts_with('.')) return false;
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && name.size() - dot == 4 && strncasecmp(name.data() + dot, ".wk1", 4) == 0;
}

[[noreturn]] void Fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "kaldrex_floor: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
  std::exit(1);
}

// Every worksheet of the current directory, readdir and fstatat.
std::vector<Listed> ListWorksheets() {
  std::vector<Listed> listed;
  DIR* dir = ::opendir(".");
  if (dir == nullptr) Fail("cannot list", ".");
  const int dir_fd = ::dirfd(dir);
  while (const dirent* record = ::readdir(dir)) {
    if (!IsWorksheetName(record->d_name)) continue;
    struct stat status {};
    if (::fstatat(dir_fd, record->d_name, &status, 0) != 0 || !S_ISREG(status.st_mode)) continue;
    listed.push_back({record->d_name, status.st_size});
  }
  ::closedir(dir);
  return listed;
}

// Reads the file whole into buffer; returns the bytes read.
std::size_t ReadWhole(const std::string& name, std::size_t size_hint, std::vector<char>& buffer) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "read") != 0 && std::strcmp(argv[1], "list") != 0)) {
    std::fprintf(stderr, "usage: %s read|list DIRECTORY\n", argv[0]);
    return 2;
  }
  if (::chdir(argv[2]) != 0) Fail("cannot enter", argv[2]);
  const std::vector<Listed> worksheets = ListWorksheets();
  std::vector<char> buffer;
  std::size_t bytes = 0;
  if (std::strcmp(argv[1], "read") == 0) {
    for (const Listed& worksheet : worksheets)
      bytes += ReadWhole(worksheet.name, static_cast<std::size_t>(worksheet.size), buffer);
  } else {
    struct stat status {};
    const std::string list_file = "List123.Txt";
    if (::stat(list_file.c_str(), &status) != 0) Fail("cannot stat", list_file);
    bytes = ReadWhole(list_file, static_cast<std::size_t>(status.st_size), buffer);
  }
  std::printf("%zu worksheets, %zu bytes read\n", worksheets.size(), bytes);
  return 0;
}
