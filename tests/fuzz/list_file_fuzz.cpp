// The list-file reader and the steps of an update that follow it, on any
// bytes, against plain models written from the file's rules: a line splitter
// that goes byte by byte, a column reader, a carry-over through a map of names
// and a stable sort. The reader's entries, written back and read again, must
// give the same lines (the writer keeps every line 78 columns), and every size
// must survive its column.
//
// Input: the list file. What follows its first Ctrl-Z (which ends the file for
// the reader) names more scanned worksheets, one per LF-ended line, beside
// every other stored name.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/carry_over.h"
#include "catalogue/catalogue_listing.h"
#include "catalogue/list_file.h"
#include "catalogue/list_file_lines.h"
#include "catalogue/name_map.h"
#include "catalogue/sort_entries.h"
#include "catalogue/strip_extensions.h"
#include "fuzz_check.h"
#include "support/plain_list_file.h"
#include "text/utf8_cp437.h"

namespace kaldrex::fuzz {
namespace {

// The models spell out the file's numbers (columns, widths, units) rather than
// take the code's constants, so that they share nothing with it. The one thing
// they take from the program is the UTF-8 conversion, which has a target of
// its own.

constexpr char kCtrlZ = 26;

// A line as the readers take it: a line edited as UTF-8 (valid, and beyond
// ASCII) converted to CP437, then its first max_length characters.
std::string ModelLineText(const std::string& raw, std::size_t max_length) {
  const bool beyond_ascii =
      std::any_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  return (beyond_ascii && IsNonAsciiUtf8(raw) ? Utf8ToCp437(raw) : raw).substr(0, max_length);
}

std::vector<std::string> ModelLines(std::string_view bytes, std::size_t max_length) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // a line has begun and not ended
  for (std::size_t i = 0; i < bytes.size() && bytes[i] != kCtrlZ; ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(ModelLineText(line, max_length));
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
      open = true;
    }
  }
  if (open) lines.push_back(ModelLineText(line, max_length));
  return lines;
}

std::string ModelColumns(const std::string& line, std::size_t first, std::size_t width) {
  return first < line.size() ? line.substr(first, width) : std::string();
}

std::string ModelStem(const std::string& line) {
  const std::string name = ModelColumns(line, 0, 8);
  return name.substr(0, name.find(' '));
}

std::int64_t ModelSize(const std::string& line) {
  std::string field = ModelColumns(line, 70, 8);
  field.erase(0, std::min(field.find_first_not_of(' '), field.size()));
  if (field.empty()) return 0;
  std::int64_t unit = 1;
  if (const std::size_t letter = std::string_view("KMGT").find(field.back()); letter != std::string_view::npos) {
    unit = std::int64_t{1} << (10 * (letter + 1));
    field.pop_back();
  }
  if (field.empty()) return 0;
  std::int64_t value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return 0;
    if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, c - '0', &value)) return 0;
  }
  if (__builtin_mul_overflow(value, unit, &value)) return 0;
  return value;
}

std::vector<WorksheetEntry> ModelEntries(const std::vector<std::string>& lines) {
  std::vector<WorksheetEntry> entries;
  for (std::size_t k = 0; k + 2 < lines.size(); ++k) {
    const std::string& line = lines[k];
    WorksheetEntry entry;
    entry.Name = ModelStem(line) + ".WK1";
    entry.Description = ModelColumns(line, 9, 50);
    entry.Date = ModelColumns(line, 62, 8);
    entry.Size = ModelSize(line);
    entries.push_back(entry);
  }
  return entries;
}

void CheckListing(std::string_view bytes, const std::vector<std::string>& lines) {
  const CatalogueListing listing = ParseListing(std::string(bytes));
  Check(listing.LineCount() == lines.size(), "the listing holds every line");
  for (std::size_t k = 0; k < lines.size(); ++k) Check(listing.Line(k) == lines[k], "each line as read");
  const std::size_t count = lines.size();
  Check(listing.BrowseCount == static_cast<int>(count >= 2 ? count - 2 : 0), "all lines but two are catalogue lines");
  Check(listing.ListDirText == (count >= 2 ? lines[count - 2].substr(0, 50) : ""), "the directory line");
  Check(listing.ListDateText == (count >= 1 ? lines[count - 1].substr(0, 8) : ""), "the date line");
  double total_k = 0;
  for (const std::string& line : lines) total_k += static_cast<double>(ModelSize(line)) / 1024.0;
  Check(listing.TotalK == total_k, "the total is the sum of every size column");
}

// The writer's side: each size reads back as itself up to the column's
// 99,999,999, beyond that within half a unit, or less at the very top.
void CheckSizeColumn(std::int64_t size) {
  const std::string column = FormatSizeColumn(size);
  Check(column.size() == 8, "a size takes 8 columns");
  const std::int64_t back = ParseSizeColumn(std::string(70, ' ') + column);
  if (size <= 99'999'999) {
    Check(back == std::max<std::int64_t>(size, 0), "a size of eight digits reads back exactly");
    return;
  }
  const std::size_t letter = std::string_view("KMGT").find(column.back());
  Check(letter != std::string_view::npos, "a larger size is written in units");
  const std::int64_t unit = std::int64_t{1} << (10 * (letter + 1));
  const std::int64_t error = back - size;
  Check(error <= unit / 2 && (error >= -unit / 2 || size > std::numeric_limits<std::int64_t>::max() - unit),
        "a size in units reads back within half a unit");
  // Just above the eight digits a size in units can read back below them,
  // and is then rightly written as digits.
  if (back > 99'999'999) Check(FormatSizeColumn(back) == column, "a size read back is written the same");
}

std::string WithoutExtension(const std::string& name) { return name.substr(0, name.size() - 4); }

// Writes entries as read back (names lose the ".WK1" the reader added).
std::string Rewrite(std::vector<WorksheetEntry> entries, const std::vector<std::string>& lines) {
  for (WorksheetEntry& entry : entries) entry.Name = WithoutExtension(entry.Name);
  const std::size_t count = lines.size();
  return FormatListFile(entries, count >= 2 ? lines[count - 2] : "", count >= 1 ? lines[count - 1] : "");
}

// A line the readers would take for a UTF-8 edit: CP437 bytes that happen to
// spell UTF-8 are read back converted (the one ambiguity of the rule).
bool ReadsAsUtf8(std::string_view line) { return IsNonAsciiUtf8(line); }

// The lines of a file the writer made, as they are on disk.
std::vector<std::string> WrittenLines(std::string_view written) {
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < written.size();) {
    const std::size_t end = written.find("\r\n", pos);
    Check(end != std::string_view::npos, "every line the writer makes ends with CR LF");
    lines.emplace_back(written.substr(pos, end - pos));
    Check(lines.back().find_first_of("\r\n\x1a") == std::string::npos, "no line end or Ctrl-Z inside a line");
    pos = end + 2;
  }
  return lines;
}

void CheckRoundTrip(const std::vector<WorksheetEntry>& entries, const std::vector<std::string>& lines) {
  const std::string written = Rewrite(entries, lines);
  const std::vector<std::string> raw_lines = WrittenLines(written);
  Check(raw_lines.size() == entries.size() + 2, "one line per entry, then the two trailer lines");
  for (std::size_t k = 0; k < entries.size(); ++k)
    Check(raw_lines[k].size() == kEntryLineLength, "every entry line is 78 columns");

  const std::vector<WorksheetEntry> again = ParseListFile(written);
  Check(again.size() == entries.size(), "every entry reads back");
  const bool all_cp437 = std::none_of(raw_lines.begin(), raw_lines.end(), ReadsAsUtf8);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (ReadsAsUtf8(raw_lines[k])) continue;
    Check(again[k].Name == entries[k].Name, "names read back");
    std::string description = entries[k].Description;
    description.resize(50, ' ');
    Check(again[k].Description == description, "descriptions read back blank-filled");
  }
  if (all_cp437) Check(Rewrite(again, ModelLines(written, 80)) == written, "a written file is written again the same");
}

bool ModelCatalogueStem(const std::string& stem) {
  return !stem.empty() && stem.size() <= 8 && std::all_of(stem.begin(), stem.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
  });
}

// Compares names as unsigned bytes, a prefix first.
bool NameBefore(const std::string& a, const std::string& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// The scan: every other stored name and the names after the Ctrl-Z, each
// once (a directory holds a name once); some kept their names from the last
// update.
std::vector<WorksheetEntry> ScanOf(const std::vector<std::string>& lines, std::string_view more_names) {
  std::vector<WorksheetEntry> scan;
  std::set<std::string> names;
  const auto add = [&](std::string name) {
    if (!names.insert(name).second) return;
    WorksheetEntry& entry = scan.emplace_back();
    entry.Name = std::move(name);
    entry.RealName = std::to_string(scan.size());
    entry.Description = "new " + entry.RealName;
    entry.IsNew = true;
    entry.NameKept = scan.size() % 3 != 0;
  };
  for (std::size_t pos = 0, k = 0; pos < more_names.size() || k + 2 < lines.size(); ++k) {
    if (k + 2 < lines.size() && k % 2 == 1) add(ModelStem(lines[k]) + ".WK1");
    if (pos < more_names.size()) {
      const std::size_t end = std::min(more_names.find('\n', pos), more_names.size());
      add(std::string(more_names.substr(pos, end - pos)));
      pos = end + 1;
    }
  }
  return scan;
}

void CheckCarryOver(std::string_view bytes, const std::vector<std::string>& lines,
                    const std::vector<WorksheetEntry>& scan, CarryOverMatch match) {
  std::map<std::string, std::size_t> by_name;
  for (std::size_t at = 0; at < scan.size(); ++at) by_name[scan[at].Name] = at;
  std::vector<WorksheetEntry> expected = scan;
  std::set<std::string> taken;
  std::set<std::string> gone;
  for (std::size_t k = 0; k + 2 < lines.size(); ++k) {
    const std::string stem = ModelStem(lines[k]);
    if (!ModelCatalogueStem(stem)) continue;  // names no worksheet
    // What tells the line's file: stem, NUL, date and size columns blank-filled.
    std::string key = stem + '\0' + ModelColumns(lines[k], 62, 16);
    key.resize(stem.size() + 17, ' ');
    const auto found = by_name.find(stem + ".WK1");
    if (found == by_name.end() || (match == CarryOverMatch::kKeptNames && !scan[found->second].NameKept)) {
      gone.insert(stem);
      // Its file's new line would look like this one, which is none of its own.
      if (found != by_name.end() && !expected[found->second].LineShared &&
          FormatEntryLine(scan[found->second]).substr(62, 16) == key.substr(stem.size() + 1)) {
        expected[found->second].LineShared = true;
        expected[found->second].SharedDescription = DescriptionHash(lines[k]);
      }
      continue;
    }
    WorksheetEntry& entry = expected[found->second];
    entry.Description = ModelColumns(lines[k], 9, 50);  // the last line of a name counts
    entry.IsNew = false;
    entry.TakenLine.Length = static_cast<std::uint8_t>(key.copy(entry.TakenLine.Bytes.data(), key.size()));
    taken.insert(entry.Name);
  }

  std::vector<WorksheetEntry> carried = scan;
  const CarryOverCounts counts = CarryOverDescriptions(bytes, carried, match);
  Check(carried == expected, "each scanned name takes the last description stored for it");
  Check(counts.Kept == taken.size(), "the kept count is the entries that took a description");
  Check(counts.Dropped == gone.size(), "the dropped count is the stored names none took");
}

void CheckStripAndSort(std::vector<WorksheetEntry> entries) {
  std::vector<WorksheetEntry> expected = entries;
  for (WorksheetEntry& entry : expected) {
    if (const std::size_t dot = entry.Name.find('.'); dot != std::string::npos) entry.Name.erase(dot, 4);
  }
  StripExtensions(entries);
  Check(entries == expected, "the first dot and up to three characters after it go");
  std::stable_sort(expected.begin(), expected.end(),
                   [](const WorksheetEntry& a, const WorksheetEntry& b) { return NameBefore(a.Name, b.Name); });
  SortEntries(entries);
  Check(entries == expected, "entries sort by name as unsigned bytes, equal names keeping their order");
}

}  // namespace
}  // namespace kaldrex::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kaldrex;
  using namespace kaldrex::fuzz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::vector<std::string> lines = ModelLines(bytes, 80);
  Check(SplitListLines(bytes) == lines, "lines end at CR, LF or CR LF, the data at Ctrl-Z; 80 characters kept");
  Check(SplitListLines(bytes, 3) == ModelLines(bytes, 3), "any line length is kept");

  const std::vector<WorksheetEntry> entries = ParseListFile(bytes);
  Check(entries == ModelEntries(lines), "entries are the columns of every line but the last two");
  CheckListing(bytes, lines);

  for (const WorksheetEntry& entry : entries) CheckSizeColumn(entry.Size);
  std::int64_t raw_size = 0;
  std::memcpy(&raw_size, data, std::min(size, sizeof raw_size));
  CheckSizeColumn(raw_size);

  CheckRoundTrip(entries, lines);

  const std::size_t end_mark = bytes.find(kCtrlZ);
  const std::vector<WorksheetEntry> scan =
      ScanOf(lines, end_mark == std::string_view::npos ? std::string_view() : bytes.substr(end_mark + 1));
  CheckCarryOver(bytes, lines, scan, CarryOverMatch::kByName);
  CheckCarryOver(bytes, lines, scan, CarryOverMatch::kKeptNames);
  CheckStripAndSort(scan);
  return 0;
}
