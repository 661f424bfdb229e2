#include "platform/file_printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/write_all.h"

namespace kaldrex {

namespace {
std::string Reason(std::string_view what, const std::string& path, int error) {
  return std::string(what) + " " + path + ": " + std::strerror(error);
}
}  // namespace

FilePrinterOpening FilePrinter::Open(const std::string& path) {
  int fd;
  do fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return {nullptr, Reason("cannot open", path, errno)};
  return {std::unique_ptr<FilePrinter>(new FilePrinter(fd, path)), {}};
}

FilePrinter::~FilePrinter() { ::close(Fd_); }

std::optional<std::string> FilePrinter::Print(std::string_view report) {
  if (const int error = WriteAll(Fd_, report)) return Reason("cannot write", Path_, error);
  return std::nullopt;
}

}  // namespace kaldrex
