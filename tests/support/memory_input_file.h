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
      : bytes_(std::move(bytes)), piece_(piece), fail_at_(fail_at) {}

  std::size_t Read(char* buffer, std::size_t size, std::error_code& error) override {
    ++reads_;
    std::size_t end = bytes_.size();
    if (fail_at_) {
      if (position_ >= *fail_at_) {
        error = std::make_error_code(std::errc::io_error);
        return 0;
      }
      end = std::min(end, *fail_at_);
    }
    const std::size_t n = std::min({size, piece_, end - position_});
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }

  std::size_t reads() const { return reads_; }

 private:
  std::string bytes_;
  std::size_t piece_;
  std::optional<std::size_t> fail_at_;
  std::size_t position_ = 0;
  std::size_t reads_ = 0;
};

}  // namespace kaldrex::testing
