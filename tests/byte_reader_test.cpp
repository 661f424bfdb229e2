#include <gtest/gtest.h>

#include "support/memory_input_file.h"
#include "worksheet/byte_reader.h"

namespace kaldrex {
namespace {

using testing::MemoryInputFile;

std::string Counting(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

// The file's pieces and the reader's blocks fall at different places; the
// bytes handed out must not depend on either.
TEST(ByteReader, SameBytesWhateverTheBlockAndPieceSizes) {
  const std::string bytes = Counting(1000);
  struct Sizes {
    std::size_t Block;
    std::size_t Piece;
  };
  for (const Sizes sizes :
       {Sizes{1, 1000}, Sizes{7, 3}, Sizes{16, 1000}, Sizes{64, 5}, Sizes{8192, 1000}, Sizes{8192, 1}}) {
    SCOPED_TRACE(::testing::Message() << "block " << sizes.Block << " piece " << sizes.Piece);
    MemoryInputFile file(bytes, sizes.Piece);
    ByteReader reader(file, sizes.Block);
    EXPECT_EQ(reader.ReadByte(), 0);
    EXPECT_EQ(reader.ReadWord(), 1 + 2 * 256);
    reader.Skip(0);
    reader.Skip(97);  // to 100
    EXPECT_EQ(reader.ReadByte(), 100);
    reader.Skip(500);  // to 601
    EXPECT_EQ(reader.ReadWord(), 601 % 251 + 256 * (602 % 251));
    EXPECT_EQ(reader.Consumed(), 603u);
    reader.Skip(396);
    EXPECT_EQ(reader.ReadByte(), 999 % 251);
    EXPECT_THROW(reader.ReadByte(), ByteReadFailure);
  }
}

TEST(ByteReader, EndOfFileAndReadErrorsAreTold) {
  {
    MemoryInputFile file("abc");
    ByteReader reader(file, 2);
    reader.Skip(3);
    try {
      reader.ReadByte();
      FAIL() << "read past the end";
    } catch (const ByteReadFailure& failure) {
      EXPECT_FALSE(failure.Error);
    }
  }
  {
    // A skip that runs past the end fails, although nothing is handed out.
    MemoryInputFile file("abc");
    ByteReader reader(file);
    EXPECT_THROW(reader.Skip(4), ByteReadFailure);
  }
  {
    MemoryInputFile file("abcdef", 4, 4);
    ByteReader reader(file, 4);
    reader.Skip(4);
    try {
      reader.ReadWord();
      FAIL() << "read error not told";
    } catch (const ByteReadFailure& failure) {
      EXPECT_EQ(failure.Error, std::errc::io_error);
    }
  }
}

// One reader for a run of files: what was left in the buffer from the last
// file must not leak into the next.
TEST(ByteReader, RestartsOnAnotherFile) {
  MemoryInputFile first(Counting(300));
  ByteReader reader(first, 64);
  reader.Skip(10);
  EXPECT_EQ(reader.ReadByte(), 10);
  MemoryInputFile second("xyz");
  reader.Restart(second);
  EXPECT_EQ(reader.Consumed(), 0u);
  EXPECT_EQ(reader.ReadByte(), 'x');
  EXPECT_EQ(reader.ReadWord(), 'y' | ('z' << 8));
  EXPECT_THROW(reader.ReadByte(), ByteReadFailure);
  MemoryInputFile third(Counting(200));
  reader.Restart(third);
  reader.Skip(150);
  EXPECT_EQ(reader.ReadByte(), 150);
  EXPECT_EQ(reader.Consumed(), 151u);
}

TEST(ByteReader, ReadsTheFileABlockAtATime) {
  MemoryInputFile file(Counting(100'000));
  ByteReader reader(file);
  std::uint64_t sum = 0;
  for (int i = 0; i < 100'000; ++i) sum += reader.ReadByte();
  EXPECT_GT(sum, 0u);
  EXPECT_THROW(reader.ReadByte(), ByteReadFailure);
  // Blocks of 4, 8, 16 and 32 KiB, then the last 38,560 bytes for the 64 KiB
  // asked, then the read that finds the end.
  EXPECT_EQ(file.reads(), 6u);
}

}  // namespace
}  // namespace kaldrex
