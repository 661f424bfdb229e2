#include "platform/file_printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/write_all.h"

namespace kaldrex {


FilePrinterOpening FilePrinter::Open(const std::string& path) {
  int fd;
  do fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return {nullptr, {errno, std::generic_category()}};
  return {std::unique_ptr<FilePrinter>(new FilePrinter(fd, path)), {}};
}

FilePrinter::~FilePrinter() { ::close(Fd_); }

PrintResult FilePrinter::Print(std::string_view report) {
  if (const std::error_code error = WriteAll(Fd_, report)) return {error, "cannot write " + Path_ + ": " + error.message()};
  return {};
}

}  // namespace kaldrex
