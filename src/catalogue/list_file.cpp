#include "catalogue/list_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "catalogue/list_file_lines.h"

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
  char suffix;
  std::int64_t bytes;
};
constexpr std::array<SizeUnit, 4> kSizeUnits{{
    {'K', std::int64_t{1} << 10},
    {'M', std::int64_t{1} << 20},
    {'G', std::int64_t{1} << 30},
    {'T', std::int64_t{1} << 40},
}};

// Bytes that would end a line or the file when read back.
char LineSafe(char c) { return c == '\r' || c == '\n' || c == kEndOfFileMark ? ' ' : c; }

void AppendLineSafe(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  out.append(text);
  std::transform(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(),
                 out.begin() + static_cast<std::ptrdiff_t>(start), LineSafe);
}

void AppendPadded(std::string& out, std::string_view text, std::size_t width) {
  text = text.substr(0, width);
  AppendLineSafe(out, text);
  out.append(width - text.size(), ' ');
}

void AppendRightAligned(std::string& out, std::string_view text, std::size_t width) {
  text = text.substr(0, width);
  out.append(width - text.size(), ' ');
  AppendLineSafe(out, text);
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
    if (field.back() == candidate.suffix) {
      unit = candidate.bytes;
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

std::string FormatSizeColumn(std::int64_t size) {
  std::string digits;
  if (size <= kLargestPlainSize) {
    digits = std::to_string(std::max<std::int64_t>(size, 0));
  } else {
    for (const SizeUnit& unit : kSizeUnits) {
      // Rounded to the nearest unit, but never past what reads back as an
      // int64.
      const std::int64_t count = std::min(size / unit.bytes + (size % unit.bytes >= unit.bytes / 2 ? 1 : 0),
                                          std::numeric_limits<std::int64_t>::max() / unit.bytes);
      if (count <= kLargestUnitCount) {
        digits = std::to_string(count) + unit.suffix;
        break;
      }
    }
  }
  std::string column;
  AppendRightAligned(column, digits, kSizeWidth);
  return column;
}

namespace {

void AppendEntryLine(std::string& out, const WorksheetEntry& entry) {
  AppendPadded(out, entry.Name, kNameColumns);
  out.push_back(' ');
  AppendPadded(out, entry.Description, kDescriptionLength);
  out.append(3, ' ');
  AppendRightAligned(out, entry.Date, kDateLength);
  out += FormatSizeColumn(entry.Size);
}

}  // namespace

std::string FormatEntryLine(const WorksheetEntry& entry) {
  std::string line;
  line.reserve(kEntryLineLength);
  AppendEntryLine(line, entry);
  return line;
}

std::string FormatListFile(const std::vector<WorksheetEntry>& entries, std::string_view catalogue_dir,
                           std::string_view today_text) {
  std::string bytes;
  bytes.reserve((entries.size() + 2) * (kEntryLineLength + 2) + catalogue_dir.size());
  for (const WorksheetEntry& entry : entries) {
    AppendEntryLine(bytes, entry);
    bytes += "\r\n";
  }
  AppendLineSafe(bytes, catalogue_dir);
  bytes += "\r\n";
  AppendLineSafe(bytes, today_text);
  bytes += "\r\n";
  return bytes;
}

std::error_code WriteListFile(FileService& files, const std::vector<WorksheetEntry>& entries,
                              std::string_view catalogue_dir, std::string_view today_text) {
  return files.ReplaceFile(std::string(kListFileName), FormatListFile(entries, catalogue_dir, today_text));
}

std::vector<WorksheetEntry> ParseListFile(std::string_view bytes) {
  const std::vector<std::string_view> lines = SplitListLineViews(bytes);
  std::vector<WorksheetEntry> entries;
  if (lines.size() <= 2) return entries;
  entries.reserve(lines.size() - 2);
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    const std::string_view line = lines[i];
    std::string_view name = Columns(line, 0, kNameColumns);
    name = name.substr(0, name.find(' '));
    WorksheetEntry& entry = entries.emplace_back();
    entry.Name.reserve(name.size() + 4);
    entry.Name.append(name).append(".WK1");
    entry.Description = Columns(line, kDescriptionColumn, kDescriptionLength);
    entry.Date = Columns(line, kDateColumn, kDateLength);
    entry.Size = ParseSizeColumn(line);
  }
  return entries;
}

std::vector<WorksheetEntry> ReadListFile(FileService& files) {
  const FileContents contents = files.ReadWholeFile(std::string(kListFileName));
  if (contents.error) return {};
  return ParseListFile(contents.bytes);
}

}  // namespace kaldrex
