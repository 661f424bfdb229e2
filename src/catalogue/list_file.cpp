#include "catalogue/list_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "catalogue/list_file_lines.h"
#include "platform/large_pages.h"

namespace kaldrex {
namespace {

constexpr std::size_t kNameColumns = 8;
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

// Bytes that would end a line or the file when read back.
char LineSafe(char c) { return c == '\r' || c == '\n' || c == kEndOfFileMark ? ' ' : c; }

// Copies text to out with LineSafe; returns the end of what was put.
char* PutLineSafe(char* out, std::string_view text) {
  return std::transform(text.begin(), text.end(), out, LineSafe);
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

// Fills an entry line whose kEntryLineLength bytes are blanks already.
void PutEntryLine(char* line, const WorksheetEntry& entry) {
  PutLeftAligned(line, entry.Name, kNameColumns);
  PutLeftAligned(line + kDescriptionColumn, entry.Description, kDescriptionLength);
  PutRightAligned(line + kDateColumn, entry.Date, kDateLength);
  PutSizeColumn(line + kSizeColumn, entry.Size);
}

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

std::string FormatSizeColumn(std::int64_t size) {
  std::string column(kSizeWidth, ' ');
  PutSizeColumn(column.data(), size);
  return column;
}

std::string FormatEntryLine(const WorksheetEntry& entry) {
  std::string line(kEntryLineLength, ' ');
  PutEntryLine(line.data(), entry);
  return line;
}

std::string FormatListFile(const std::vector<WorksheetEntry>& entries, std::string_view catalogue_dir,
                           std::string_view today_text) {
  // Sized once and filled in place: every entry line has the same length.
  const std::size_t line_bytes = kEntryLineLength + kLineEnd.size();
  const std::size_t size = entries.size() * line_bytes + catalogue_dir.size() + today_text.size() + 2 * kLineEnd.size();
  std::string bytes;
  bytes.reserve(size);
  PreferLargePages(bytes.data(), size);
  bytes.assign(size, ' ');
  char* out = bytes.data();
  for (const WorksheetEntry& entry : entries) {
    PutEntryLine(out, entry);
    out = std::copy(kLineEnd.begin(), kLineEnd.end(), out + kEntryLineLength);
  }
  out = std::copy(kLineEnd.begin(), kLineEnd.end(), PutLineSafe(out, catalogue_dir));
  std::copy(kLineEnd.begin(), kLineEnd.end(), PutLineSafe(out, today_text));
  return bytes;
}

std::error_code WriteListFile(FileService& files, const std::vector<WorksheetEntry>& entries,
                              std::string_view catalogue_dir, std::string_view today_text) {
  return files.ReplaceFile(std::string(kListFileName), FormatListFile(entries, catalogue_dir, today_text));
}

std::vector<WorksheetEntry> ParseListFile(std::string_view bytes) {
  // Room for as many entries as the bytes hold lines of the usual length,
  // counted with a one-byte line end: enough for the files this program
  // writes, without a pass to count lines. Room never written is never mapped
  // in; files of shorter lines grow the table as usual.
  std::vector<WorksheetEntry> entries;
  entries.reserve(bytes.size() / (kEntryLineLength + 1));
  PreferLargePages(entries.data(), entries.capacity() * sizeof(WorksheetEntry));
  // A line becomes an entry once two more follow it: the last two are the
  // directory and date lines.
  std::array<std::string_view, 2> held;
  std::size_t seen = 0;
  ForEachListLine(bytes, kListLineLength, [&](std::string_view line) {
    std::string_view& slot = held[seen++ % held.size()];
    if (seen > held.size()) {
      const std::string_view entry_line = slot;
      std::string_view name = Columns(entry_line, 0, kNameColumns);
      name = name.substr(0, name.find(' '));
      WorksheetEntry& entry = entries.emplace_back();
      entry.Name.reserve(name.size() + 4);
      entry.Name.append(name).append(".WK1");
      entry.Description = Columns(entry_line, kDescriptionColumn, kDescriptionLength);
      entry.Date = Columns(entry_line, kDateColumn, kDateLength);
      entry.Size = ParseSizeColumn(entry_line);
    }
    slot = line;
  });
  return entries;
}

ListFileRead ReadListFile(FileService& files) {
  const FileContents contents = files.ReadWholeFile(std::string(kListFileName));
  if (contents.Error) return {{}, contents.Error};
  return {ParseListFile(contents.Bytes), {}};
}

}  // namespace kaldrex
