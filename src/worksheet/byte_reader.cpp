/*
 * Refill replaces a used-up block with the next, and SkipAcrossBlocks calls it as often as a long
 * skip needs; both count on Position_ == Filled_ meaning that nothing unread is left.
 */
#include "worksheet/byte_reader.h"

#include <algorithm>

namespace kaldrex {

ByteReader::ByteReader(InputFile& file, std::size_t first_block, std::size_t largest_block)
    : File_(&file),
      FirstBlock_(std::max<std::size_t>(first_block, 1)),
      LargestBlock_(std::max(largest_block, FirstBlock_)),
      BlockSize_(FirstBlock_),
      Capacity_(FirstBlock_),
      Buffer_(new char[Capacity_]) {}

void ByteReader::Refill() {
  if (BlockSize_ > Capacity_) {
    // Nothing in the buffer is wanted any more: a new one, not a copy.
    Buffer_.reset(new char[BlockSize_]);
    Capacity_ = BlockSize_;
  }
  const ReadResult read = File_->Read(Buffer_.get(), BlockSize_);
  // Thrown before Position_ and Filled_ change, so the block stays used up and a later call asks
  // the file again.
  if (read.Error || read.Count == 0) throw ByteReadFailure{read.Error};
  Position_ = 0;
  Filled_ = read.Count;
  BlockSize_ = std::min(BlockSize_ * 2, LargestBlock_);
}

void ByteReader::SkipAcrossBlocks(std::size_t count) {
  while (count > 0) {
    if (Position_ == Filled_) Refill();
    // With 4 bytes left, a skip of 10 takes 4, refills, then takes 6.
    const std::size_t step = std::min(count, Filled_ - Position_);
    Position_ += step;
    Consumed_ += step;
    count -= step;
  }
}

}  // namespace kaldrex
