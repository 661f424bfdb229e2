// The reader of every worksheet format on any bytes: the input as it is, and
// behind the first record of each format in turn, so one input walks every
// format's rules. For each stream the reading must
//  - be well formed: a format and an outcome that go together, an error only
//    for a failed read, a description only when read, and that description
//    valid UTF-8 of at most 50 characters, with no control character, no
//    line break and no trailing blank;
//  - be the same however short the reads the file hands out, and whether the
//    reader is fresh or has read other files before;
//  - with a read error part-way, be the reading of the file cut there, but
//    with the error where that one ends too soon;
//  - for a WK1 file, be the catalogue's description of it (as CP437, trimmed),
//    and end too soon exactly where the catalogue's walk fails with error 100.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz_check.h"
#include "platform/runtime_error.h"
#include "support/single_file_service.h"
#include "support/worksheet_writer.h"
#include "text/line_safe.h"
#include "text/utf8_cp437.h"
#include "worksheet/archive_reader.h"
#include "worksheet/record_rules.h"
#include "worksheet/worksheet_reader.h"

namespace kaldrex::fuzz {
namespace {

using testing::SingleFileService;
using testing::WorksheetBuilder;

struct Stream {
  std::string Name;
  std::string Bytes;
};

// The input as it is, then behind each format's first record.
std::vector<Stream> Streams(std::string_view input) {
  const auto with_beginning = [input](std::uint16_t version) {
    return WorksheetBuilder().Beginning(version).Raw(input).Bytes();
  };
  const auto with_long_beginning = [input](std::uint16_t version, std::uint8_t group) {
    return WorksheetBuilder().LongBeginning(version, group).Raw(input).Bytes();
  };
  return {
      {"AS_IS.WK1", std::string(input)},
      {"A.WKS", with_beginning(0x0404)},
      {"A.WRK", with_beginning(0x0405)},
      {"A.WK1", with_beginning(0x0406)},
      {"A.WR1", with_beginning(0x0406)},
      {"A.WQ1", with_beginning(0x5120)},
      {"A.WQ2", with_beginning(0x5121)},
      {"A.WB1", with_beginning(0x1001)},
      {"A.WB2", with_beginning(0x1002)},
      {"A.WK3", with_long_beginning(0x1000, 1)},
      {"A.WK4", with_long_beginning(0x1002, 1)},
      {"A.123", with_long_beginning(0x1005, 2)},
      {"A.FM3", with_long_beginning(0x8007, 1)},
      {"A.WKS", WorksheetBuilder().Header(0x00FF, 2).Word(0x0404).Raw(input).Bytes()},
      {"A.WB3", std::string("\xD0\xCF\x11\xE0", 4) + std::string(input)},
  };
}

bool Same(const ArchiveReading& a, const ArchiveReading& b) {
  return a.Format == b.Format && a.Outcome == b.Outcome && a.Error == b.Error && a.Description == b.Description;
}

void CheckShape(const ArchiveReading& reading) {
  const bool walked = RulesOf(reading.Format).has_value();
  switch (reading.Outcome) {
    case ReadOutcome::kRead:
    case ReadOutcome::kPasswordProtected:
      Check(walked, "only a record-stream format is walked");
      break;
    case ReadOutcome::kNotRecordStream:
      Check(reading.Format == WorksheetFormat::kOle, "OLE alone is no stream");
      break;
    case ReadOutcome::kFormattingCompanion:
      Check(reading.Format == WorksheetFormat::kFm3, "FM3 alone is a companion");
      break;
    case ReadOutcome::kUnknownFormat:
      Check(reading.Format == WorksheetFormat::kUnknown, "unknown is kUnknown");
      break;
    case ReadOutcome::kEndsTooSoon:
    case ReadOutcome::kReadFailed:
      Check(walked || reading.Format == WorksheetFormat::kUnknown, "only a walk or the first record ends too soon");
      break;
    case ReadOutcome::kOpenFailed:
      Check(false, "a file in memory always opens");
      break;
  }
  Check(bool(reading.Error) == (reading.Outcome == ReadOutcome::kReadFailed), "an error comes with a failed read");
  Check(reading.Outcome == ReadOutcome::kRead || reading.Description.empty(), "a description only when read");
  std::string_view rest = reading.Description;
  std::size_t characters = 0;
  while (!rest.empty()) {
    const Utf8Sequence sequence = DecodeUtf8(rest);
    Check(sequence.Length > 0, "the description is valid UTF-8");
    const char32_t c = sequence.CodePoint;
    Check(c >= 0x20 && c != 0x7F && (c < 0x80 || c > 0x9F), "no control character in a description");
    rest.remove_prefix(sequence.Length);
    ++characters;
  }
  Check(characters <= 50, "a description holds at most 50 characters");
  Check(reading.Description.empty() || reading.Description.back() != ' ', "trailing blanks are trimmed");
}

// Where a read fails: anywhere in the stream, chosen by its bytes.
std::size_t FailurePosition(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  return static_cast<std::size_t>(hash % (bytes.size() + 1));
}

ArchiveReading ReadOnce(std::string_view bytes, const std::string& name, std::size_t piece,
                        std::optional<std::size_t> fail_at = std::nullopt) {
  SingleFileService files(bytes, piece, fail_at);
  ArchiveReader reader(files);
  return reader.Read(name);
}

// The catalogue's walk of a WK1 file against the archive reader's.
void CheckAgainstCatalogue(const Stream& stream, const ArchiveReading& reading) {
  if (reading.Format != WorksheetFormat::kWk1 || reading.Outcome == ReadOutcome::kPasswordProtected) return;
  SingleFileService files(stream.Bytes);
  WorksheetReader catalogue(files);
  try {
    std::string text = catalogue.ReadDescription(stream.Name, static_cast<std::int64_t>(stream.Bytes.size()));
    Check(reading.Outcome == ReadOutcome::kRead, "what the catalogue reads, the archive reader reads");
    for (char& c : text) c = LineSafe(c);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    Check(Utf8ToCp437(reading.Description) == text, "a WK1 description is the catalogue's, glyph by glyph");
  } catch (const RuntimeError& error) {
    Check(error.Code == kErrorReadPastEnd, "a file in memory fails only by ending");
    Check(reading.Outcome == ReadOutcome::kEndsTooSoon, "where the catalogue fails, the stream ends too soon");
  }
}

}  // namespace
}  // namespace kaldrex::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kaldrex;
  using namespace kaldrex::fuzz;
  constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();
  constexpr std::size_t kSmallStream = 1024;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<Stream> streams = Streams(input);

  SingleFileService shared_files("");
  ArchiveReader shared(shared_files);
  for (const Stream& stream : streams) {
    shared_files.Replace(stream.Bytes);
    const ArchiveReading reading = shared.Read(stream.Name);
    CheckShape(reading);
    Check(Same(reading, ReadOnce(stream.Bytes, stream.Name, kWhole)), "a reader keeps nothing of the file before");
    // A byte a read costs a call a byte: for small streams only.
    const std::size_t piece = stream.Bytes.size() <= kSmallStream ? 1 : 3;
    Check(Same(reading, ReadOnce(stream.Bytes, stream.Name, piece)), "short reads give the same reading");

    const std::size_t fail_at = FailurePosition(stream.Bytes);
    const ArchiveReading cut = ReadOnce(std::string_view(stream.Bytes).substr(0, fail_at), stream.Name, kWhole);
    const ArchiveReading failing = ReadOnce(stream.Bytes, stream.Name, kWhole, fail_at);
    if (cut.Outcome == ReadOutcome::kEndsTooSoon) {
      Check(failing.Outcome == ReadOutcome::kReadFailed && failing.Error == std::errc::io_error,
            "a read error where the cut file ends is a failed read with the error");
      Check(failing.Format == cut.Format, "the format is known as far as the bytes go");
    } else {
      Check(Same(failing, cut) && Same(reading, cut), "bytes never reached change nothing");
    }
    CheckAgainstCatalogue(stream, reading);
  }
  return 0;
}
