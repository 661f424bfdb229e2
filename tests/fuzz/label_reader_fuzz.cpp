// The label reader on any bytes, through its own input seam. The same bytes
// must give the same label, or the same failure, whatever the reader's block
// size and however short the reads the file hands out; the same as a plain
// walk over the bytes in memory; and a read error part-way must act as the end
// of the file there, carrying the error. The reader must consume nothing past
// the label, and a reader restarted on another file must keep nothing of the
// last one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "fuzz_check.h"
#include "platform/runtime_error.h"
#include "support/memory_input_file.h"
#include "support/single_file_service.h"
#include "worksheet/byte_reader.h"
#include "worksheet/worksheet_reader.h"
#include "worksheet/worksheet_walk.h"

namespace kaldrex::fuzz {
namespace {

using kaldrex::testing::MemoryInputFile;

struct Outcome {
  bool RanOut = false;    // the bytes ended before the walk was done
  std::error_code Error;  // with RanOut: the read failed rather than ended
  std::string Text;
  std::uint64_t Consumed = 0;

  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// The walk as the record layout gives it, by index over the bytes, with the
// layout's numbers spelled out: it shares nothing with the code under test.
Outcome ModelWalk(std::string_view bytes) {
  std::size_t at = 0;
  const auto ran_out = [&] { return Outcome{true, {}, {}, bytes.size()}; };
  const auto word = [&](std::uint16_t& value) {
    if (bytes.size() - at < 2) return false;
    value = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                                   << 8);
    at += 2;
    return true;
  };
  for (;;) {
    std::uint16_t opcode = 0;
    std::uint16_t length = 0;
    if (!word(opcode) || !word(length)) return ran_out();
    if (opcode == 1) return {false, {}, {}, at};
    std::size_t skip = length;
    if (opcode == 15) {
      if (bytes.size() - at < 6) return ran_out();
      const char prefix = bytes[at + 5];
      at += 6;
      if (std::string_view("'\"\\^|").find(prefix) != std::string_view::npos) {
        while (at < bytes.size() && bytes[at] == ' ') ++at;
        const std::size_t nul = bytes.find('\0', at);
        if (nul == std::string_view::npos) return ran_out();
        std::string text(bytes.substr(at, std::min<std::size_t>(nul - at, 50)));
        return {false, {}, std::move(text), nul + 1};
      }
      skip = length > 6 ? length - 6 : 0;
    }
    if (bytes.size() - at < skip) return ran_out();
    at += skip;
  }
}

Outcome Walk(ByteReader& reader) {
  try {
    std::string text = ReadFirstLabelText(reader);
    return {false, {}, std::move(text), reader.Consumed()};
  } catch (const ByteReadFailure& failure) {
    return {true, failure.Error, {}, reader.Consumed()};
  }
}

// Where a read fails: anywhere in the file, chosen by its bytes.
std::size_t FailurePosition(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  return static_cast<std::size_t>(hash % (bytes.size() + 1));
}

void CheckOutcomeShape(const Outcome& outcome) {
  Check(outcome.Text.size() <= kDescriptionLength, "a description holds at most 50 characters");
  Check(outcome.Text.find('\0') == std::string::npos, "a description holds no NUL");
  Check(outcome.Text.empty() || outcome.Text.front() != ' ', "leading blanks are dropped");
}

}  // namespace
}  // namespace kaldrex::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kaldrex;
  using namespace kaldrex::fuzz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Outcome expected = ModelWalk(bytes);
  CheckOutcomeShape(expected);

  const std::size_t fail_at = FailurePosition(bytes);
  Outcome expected_cut = ModelWalk(bytes.substr(0, fail_at));
  if (expected_cut.RanOut) expected_cut.Error = std::make_error_code(std::errc::io_error);

  // Block sizes of the reader, each with whole reads and with reads shorter
  // than a block (the file may hand out fewer bytes than asked for).
  struct Reads {
    std::size_t Block;
    std::size_t Piece;
  };
  constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();
  constexpr std::size_t kDefault = ByteReader::kFirstBlockSize;
  constexpr std::array<Reads, 8> kReads{
      {{1, kWhole}, {7, kWhole}, {7, 3}, {512, kWhole}, {512, 5}, {kDefault, kWhole}, {kDefault, 1}, {kDefault, 100}}};
  for (const auto& [block, piece] : kReads) {
    MemoryInputFile failing(std::string(bytes), piece, fail_at);
    ByteReader reader(failing, block);
    Check(Walk(reader) == expected_cut, "a read error acts as the end of the file there, with the error");
    MemoryInputFile whole(std::string(bytes), piece);
    reader.Restart(whole);
    Check(Walk(reader) == expected, "the reader agrees with the plain walk at every block size");
  }

  // The reader that opens worksheets by name, twice over one buffer.
  testing::SingleFileService files(bytes);
  WorksheetReader by_name(files);
  for (int round = 0; round < 2; ++round) {
    try {
      const std::string description = by_name.ReadDescription("SHEET.WK1", static_cast<std::int64_t>(bytes.size()));
      Check(!expected.RanOut, "a short file is not read as a description");
      Check(description == (expected.Text.empty() ? " " : expected.Text), "the description is the label text");
    } catch (const RuntimeError& error) {
      Check(expected.RanOut, "a walk that ends is not a failure");
      Check(error.Code == kErrorReadPastEnd, "a short file is error 100");
      Check(error.Site.Segment == kSiteWorksheetRead.Segment && error.Site.Offset == kSiteWorksheetRead.Offset,
            "a short file fails at the read site");
    }
  }
  return 0;
}
