#include "platform/file_printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_service.h"
#include "platform/locale_utf8.h"
#include "platform/write_all.h"
#include "text/printable_name.h"
#include "text/screen_safe_text.h"

namespace kaldrex {

FilePrinterOpening FilePrinter::Open(const std::string& path) {
  // O_NONBLOCK: a FIFO without a reader then fails with ENXIO instead of
  // waiting for one.
  int fd;
  do fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    struct stat status {};
    if (error == ENXIO && ::stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode))
      return {nullptr, MakeError(FileError::kNoReaderOnPipe)};
    return {nullptr, {error, std::generic_category()}};
  }
  // From here on a job is written whole: a pipe's reader may take its time.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const std::error_code error(errno, std::generic_category());
    ::close(fd);
    return {nullptr, error};
  }
  const bool terminal = ::isatty(fd) == 1;
  return {std::unique_ptr<FilePrinter>(new FilePrinter(fd, path, terminal)), {}};
}

FilePrinter::~FilePrinter() { ::close(Fd_); }

PrintResult FilePrinter::Print(std::string_view report) {
  const std::error_code error = Terminal_ ? WriteWithoutSigpipe(Fd_, ScreenSafeText(report, LocaleIsUtf8()))
                                          : WriteWithoutSigpipe(Fd_, report);
  if (error) return {error, "cannot write " + PrintableName(Path_) + ": " + error.message()};
  return {};
}

}  // namespace kaldrex
