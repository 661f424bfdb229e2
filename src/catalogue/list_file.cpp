#include "catalogue/list_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "platform/large_pages.h"
#include "platform/work_sharing.h"
#include "text/line_safe.h"

namespace kaldrex {
namespace {

constexpr std::size_t kDescriptionColumn = 9;  // 0-based
constexpr std::size_t kDateColumn = 62;
constexpr std::size_t kSizeColumn = 70;
constexpr std::size_t kSizeWidth = 8;
constexpr std::int64_t kLargestPlainSize = 99'999'999;
constexpr std::int64_t kLargestUnitCount = 9'999'999;

struct SizeUnit {
  char Suffix;
  std::int64_t Bytes;
};
constexpr std::array<SizeUnit, 4> kSizeUnits{{
    {'K', std::int64_t{1} << 10},
    {'M', std::int64_t{1} << 20},
    {'G', std::int64_t{1} << 30},
    {'T', std::int64_t{1} << 40},
}};

// Copies text to out with LineSafe (text/line_safe.h), so that nothing ends a
// line or the file when read back; returns the end of what was put.
char* PutLineSafe(char* out, std::string_view text) {
  return std::transform(text.begin(), text.end(), out, LineSafe<char>);
}

// The writers below put text into fields that are blank already.
void PutLeftAligned(char* field, std::string_view text, std::size_t width) {
  PutLineSafe(field, text.substr(0, width));
}

void PutRightAligned(char* field, std::string_view text, std::size_t width) {
  text = text.substr(0, width);
  PutLineSafe(field + (width - text.size()), text);
}

std::string_view Columns(std::string_view line, std::size_t first, std::size_t width) {
  if (first >= line.size()) return {};
  return line.substr(first, width);
}

}  // namespace

std::int64_t ParseSizeColumn(std::string_view line) {
  std::string_view field = Columns(line, kSizeColumn, kSizeWidth);
  field.remove_prefix(std::min(field.find_first_not_of(' '), field.size()));
  if (field.empty()) return 0;

  std::int64_t unit = 1;
  for (const SizeUnit& candidate : kSizeUnits) {
    if (field.back() == candidate.Suffix) {
      unit = candidate.Bytes;
      field.remove_suffix(1);
      break;
    }
  }
  if (field.empty() || field.front() < '0' || field.front() > '9') return 0;  // no signs
  std::int64_t count = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), count);
  if (error != std::errc{} || end != field.data() + field.size()) return 0;
  if (count > std::numeric_limits<std::int64_t>::max() / unit) return 0;
  return count * unit;
}

namespace {

void PutSizeColumn(char* field, std::int64_t size) {
  char digits[24];
  char* end = digits;
  if (size <= kLargestPlainSize) {
    end = std::to_chars(digits, digits + sizeof digits, std::max<std::int64_t>(size, 0)).ptr;
  } else {
    for (const SizeUnit& unit : kSizeUnits) {
      // Rounded to the nearest unit, but never past what reads back as an
      // int64.
      const std::int64_t count = std::min(size / unit.Bytes + (size % unit.Bytes >= unit.Bytes / 2 ? 1 : 0),
                                          std::numeric_limits<std::int64_t>::max() / unit.Bytes);
      if (count <= kLargestUnitCount) {
        end = std::to_chars(digits, digits + sizeof digits, count).ptr;
        *end++ = unit.Suffix;
        break;
      }
    }
  }
  PutRightAligned(field, std::string_view(digits, static_cast<std::size_t>(end - digits)), kSizeWidth);
}

static_assert(kSizeColumn + kSizeWidth - kDateColumn == kDateAndSizeLength);

// Fills the date and size columns, which are blanks already.
void PutBlankDateAndSizeColumns(char* columns, const WorksheetEntry& entry) {
  PutRightAligned(columns, entry.Date, kDateLength);
  PutSizeColumn(columns + (kSizeColumn - kDateColumn), entry.Size);
}

// Fills an entry line whose kEntryLineLength bytes are blanks already.
void PutEntryLine(char* line, const WorksheetEntry& entry) {
  PutLeftAligned(line, entry.Name, kStemLength);
  PutLeftAligned(line + kDescriptionColumn, entry.Description, kDescriptionLength);
  PutBlankDateAndSizeColumns(line + kDateColumn, entry);
}

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

void PutDateAndSizeColumns(char* columns, const WorksheetEntry& entry) {
  std::fill_n(columns, kDateAndSizeLength, ' ');
  PutBlankDateAndSizeColumns(columns, entry);
}

namespace {

// Below this many lines per thread, starting the thread costs more than it
// saves; lines are claimed this many at a time.
constexpr std::size_t kLeastLinesPerThread = 8192;
constexpr std::size_t kLinesAtOnce = 2048;

}  // namespace

std::string FormatListFile(const std::vector<WorksheetEntry>& entries, std::string_view catalogue_dir,
                           std::string_view today_text, unsigned threads, std::span<const std::uint32_t> order) {
  // Sized once and filled in place: every entry line has the same length, so
  // each has its place before any is written, and threads can fill parts.
  const std::size_t line_bytes = kEntryLineLength + kLineEnd.size();
  const std::size_t size = entries.size() * line_bytes + catalogue_dir.size() + today_text.size() + 2 * kLineEnd.size();
  std::string bytes;
  bytes.reserve(size);
  PreferLargePages(bytes.data(), size);
  PrefaultPages(bytes.data(), size, threads);
  bytes.assign(size, ' ');
  char* const lines = bytes.data();
  const auto fill = [&](std::size_t first, std::size_t last) {
    for (std::size_t at = first; at < last; ++at) {
      char* const line = lines + at * line_bytes;
      PutEntryLine(line, entries[order.empty() ? at : order[at]]);
      std::copy(kLineEnd.begin(), kLineEnd.end(), line + kEntryLineLength);
    }
  };
  ParallelFor(entries.size(), kLeastLinesPerThread, kLinesAtOnce, threads, fill);
  char* out = lines + entries.size() * line_bytes;
  out = std::copy(kLineEnd.begin(), kLineEnd.end(), PutLineSafe(out, catalogue_dir));
  std::copy(kLineEnd.begin(), kLineEnd.end(), PutLineSafe(out, today_text));
  return bytes;
}

std::string_view NameColumn(std::string_view line) {
  const std::string_view name = Columns(line, 0, kStemLength);
  return name.substr(0, name.find(' '));
}

std::string_view DescriptionColumns(std::string_view line) {
  return Columns(line, kDescriptionColumn, kDescriptionLength);
}

std::string_view DateAndSizeColumns(std::string_view line) { return Columns(line, kDateColumn, kDateAndSizeLength); }

ListFileRead ReadListFile(FileService& files) {
  FileContents contents = files.ReadWholeFile(std::string(kListFileName));
  return {std::move(contents.Bytes), contents.Error, contents.Identity};
}

}  // namespace kaldrex
