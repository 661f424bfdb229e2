#pragma once
// An InputFile over bytes in memory that can hand them out in short pieces and
// fail part-way, with a count of the reads asked of it.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "platform/file_service.h"

namespace kaldrex::testing {

class MemoryInputFile : public InputFile {
 public:
  // At most piece bytes per read; reads at or after fail_at fail with EIO.
  explicit MemoryInputFile(std::string bytes, std::size_t piece = std::numeric_limits<std::size_t>::max(),
                           std::optional<std::size_t> fail_at = std::nullopt)
      : Bytes_(std::move(bytes)), Piece_(piece), FailAt_(fail_at) {}

  ReadResult Read(char* buffer, std::size_t size) override {
    ++Reads_;
    std::size_t end = Bytes_.size();
    if (FailAt_) {
      if (Position_ >= *FailAt_) return {0, std::make_error_code(std::errc::io_error)};
      end = std::min(end, *FailAt_);
    }
    const std::size_t n = std::min({size, Piece_, end - Position_});
    std::memcpy(buffer, Bytes_.data() + Position_, n);
    Position_ += n;
    return {n, {}};
  }

  std::size_t reads() const { return Reads_; }

 private:
  std::string Bytes_;
  std::size_t Piece_;
  std::optional<std::size_t> FailAt_;
  std::size_t Position_ = 0;
  std::size_t Reads_ = 0;
};

}  // namespace kaldrex::testing
