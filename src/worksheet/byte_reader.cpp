#include "worksheet/byte_reader.h"

#include <algorithm>

namespace kaldrex {

ByteReader::ByteReader(InputFile& file, std::size_t block_size)
    : file_(&file), block_size_(std::max<std::size_t>(block_size, 1)), buffer_(new char[block_size_]) {}

void ByteReader::Refill() {
  std::error_code error;
  const std::size_t n = file_->Read(buffer_.get(), block_size_, error);
  if (error || n == 0) throw ByteReadFailure{error};
  position_ = 0;
  filled_ = n;
}

void ByteReader::SkipAcrossBlocks(std::size_t count) {
  while (count > 0) {
    if (position_ == filled_) Refill();
    const std::size_t step = std::min(count, filled_ - position_);
    position_ += step;
    consumed_ += step;
    count -= step;
  }
}

}  // namespace kaldrex
