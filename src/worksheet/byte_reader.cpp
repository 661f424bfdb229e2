#include "worksheet/byte_reader.h"

#include <algorithm>

namespace kaldrex {

ByteReader::ByteReader(InputFile& file, std::size_t block_size)
    : File_(&file), BlockSize_(std::max<std::size_t>(block_size, 1)), Buffer_(new char[BlockSize_]) {}

void ByteReader::Refill() {
  const ReadResult read = File_->Read(Buffer_.get(), BlockSize_);
  if (read.Error || read.Count == 0) throw ByteReadFailure{read.Error};
  Position_ = 0;
  Filled_ = read.Count;
}

void ByteReader::SkipAcrossBlocks(std::size_t count) {
  while (count > 0) {
    if (Position_ == Filled_) Refill();
    const std::size_t step = std::min(count, Filled_ - Position_);
    Position_ += step;
    Consumed_ += step;
    count -= step;
  }
}

}  // namespace kaldrex
