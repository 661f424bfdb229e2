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

namespace {

// Some file systems (NFS, for one) keep a write error back until the file is
// closed. Closing a copy of the descriptor brings it out, while the file stays
// open for the next job.
std::error_code LateWriteError(int fd) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return {errno, std::generic_category()};
  // Interrupted, the copy is closed all the same and tells nothing of the data.
  if (::close(copy) != 0 && errno != EINTR) return {errno, std::generic_category()};
  return {};
}

}  // namespace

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
    (void)::close(fd);  // nothing was written to it
    return {nullptr, error};
  }
  const bool terminal = ::isatty(fd) == 1;
  return {std::unique_ptr<FilePrinter>(new FilePrinter(fd, path, terminal)), {}};
}

// Every job's late write errors were asked for when it was printed; nothing
// written since would be reported here.
FilePrinter::~FilePrinter() { (void)::close(Fd_); }

PrintResult FilePrinter::Print(std::string_view report) {
  const std::error_code error =
      Terminal_ ? WriteWithoutSigpipe(Fd_, ScreenSafeText(report, LocaleIsUtf8())) : WriteWithoutSigpipe(Fd_, report);
  const std::error_code late_error = error ? error : LateWriteError(Fd_);
  if (late_error) return {late_error, "cannot write " + PrintableName(Path_) + ": " + late_error.message()};
  return {};
}

}  // namespace kaldrex
