#pragma once
// A forward-only reader of single bytes over an InputFile. The file is read a
// block at a time, so walking a worksheet byte by byte costs one system call
// per block, not one per byte. The first block of each file is small, since
// the walk nearly always ends within it; each further one is twice the one
// before, up to a largest size.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <system_error>

#include "platform/file_service.h"

namespace kaldrex {

// Thrown when a byte is wanted and none can be had: error is clear when the
// file simply ended, set when the read itself failed.
struct ByteReadFailure {
  std::error_code Error;
};

class ByteReader {
 public:
  static constexpr std::size_t kFirstBlockSize = kFirstReadBytes;
  static constexpr std::size_t kLargestBlockSize = 64 * 1024;

  // Blocks of first_block bytes at first, growing to largest_block (at
  // least first_block).
  explicit ByteReader(InputFile& file, std::size_t first_block = kFirstBlockSize,
                      std::size_t largest_block = kLargestBlockSize);

  // Starts over at the beginning of another file, keeping the buffer, so one
  // reader serves a whole run of files.
  void Restart(InputFile& file) {
    File_ = &file;
    Position_ = Filled_ = 0;
    Consumed_ = 0;
    BlockSize_ = FirstBlock_;
  }

  // The next byte; throws ByteReadFailure at the end of the file.
  std::uint8_t ReadByte() {
    if (Position_ == Filled_) Refill();
    ++Consumed_;
    return static_cast<std::uint8_t>(Buffer_[Position_++]);
  }

  // Two bytes, low byte first.
  std::uint16_t ReadWord() {
    const std::uint8_t low = ReadByte();
    const std::uint8_t high = ReadByte();
    return static_cast<std::uint16_t>(low | (high << 8));
  }

  // Drops count bytes as if each had been read; throws ByteReadFailure when
  // the file ends before the last of them.
  void Skip(std::size_t count) {
    if (count <= Filled_ - Position_) {  // the common case: within the block at hand
      Position_ += count;
      Consumed_ += count;
      return;
    }
    SkipAcrossBlocks(count);
  }

  // Bytes handed out or skipped so far.
  std::uint64_t Consumed() const { return Consumed_; }

 private:
  // Reads the next block; throws when nothing more can be read.
  void Refill();
  void SkipAcrossBlocks(std::size_t count);

  InputFile* File_;
  std::size_t FirstBlock_;
  std::size_t LargestBlock_;
  std::size_t BlockSize_;  // of the next read
  std::size_t Capacity_;   // of Buffer_
  std::unique_ptr<char[]> Buffer_;
  std::size_t Position_ = 0;
  std::size_t Filled_ = 0;
  std::uint64_t Consumed_ = 0;
};

}  // namespace kaldrex
