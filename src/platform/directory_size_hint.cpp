/*
 * Estimates one entry per 16 bytes of directory size, capped by the caller: 4096 bytes give 256, a
 * failed fstat 0.
 */
#include "platform/directory_size_hint.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>

namespace kaldrex {

std::size_t EntriesToReserve(int dir_fd, std::size_t most) {
  constexpr std::int64_t kBytesPerEntry = 16;
  struct stat status {};
  if (::fstat(dir_fd, &status) != 0 || status.st_size <= 0) return 0;
  return std::min(static_cast<std::size_t>(status.st_size / kBytesPerEntry), most);
}

}  // namespace kaldrex
