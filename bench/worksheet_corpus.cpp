/*
 * Fills a directory with generated worksheets whose names, contents and modification days are
 * worked out from each worksheet's index, with no random source, so a given count gives the same
 * files. WriteWorksheetCorpus counts the indexes up from 0; for each one it derives a name, builds
 * the bytes in memory, writes the file and then dates it. The multipliers and moduli in the
 * helpers make neighbouring indexes differ in shape and date.
 */
#include "worksheet_corpus.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "support/worksheet_writer.h"

namespace kaldrex::bench {

namespace {

using kaldrex::testing::WorksheetBuilder;

constexpr std::array<std::string_view, 6> kUpperPrefixes{"B", "SALES", "Q", "PAY", "INV", "T"};
constexpr std::array<std::string_view, 2> kLowerPrefixes{"plan", "x"};
constexpr std::array<std::string_view, 4> kLongPhrases{"quarterly report", "Budget forecast", "inventory list (old)",
                                                       "staff-rota"};
constexpr std::array<std::string_view, 16> kWords{"Budget", "1991",    "sales",   "by",    "region",  "Quarterly",
                                                  "totals", "West",    "office",  "costs", "payroll", "forecast",
                                                  "draft",  "REVISED", "summary", "and"};
constexpr std::string_view kPrefixes = "'\"^\\|";
constexpr std::size_t kLargestStem = 8;

// Every tenth name kind: six upper-case 8.3 names, two lower-case ones, a
// mixed-case extension, and a long name with blanks.
std::string WorksheetName(std::size_t index) {
  // The whole index is part of the name and no prefix or phrase ends in a digit, so two indexes
  // cannot share a file name, even where case is ignored.
  const std::string number = std::to_string(index);
  const std::size_t kind = index % 10;
  if (kind < 6) {
    const std::string_view prefix = kUpperPrefixes[(index / 10) % kUpperPrefixes.size()];
    std::string stem = std::string(prefix) + number;
    // A stem over eight characters falls back to the prefix's first letter: index 1030 would give
    // SALES1030, nine characters, and becomes S1030.
    if (stem.size() > kLargestStem) stem = std::string(prefix.substr(0, 1)) + number;
    return stem + ".WK1";
  }
  if (kind < 8) {
    std::string stem = std::string(kLowerPrefixes[kind - 6]) + number;
    if (stem.size() > kLargestStem) stem = "x" + number;
    return stem + ".wk1";
  }
  if (kind == 8) return "M" + number + ".Wk1";
  return std::string(kLongPhrases[(index / 10) % kLongPhrases.size()]) + " " + number + ".WK1";
}

// Words up to a length of 4 to 69 characters, so some run past what a
// description keeps; now and then with leading blanks.
std::string LabelText(std::size_t index) {
  const std::size_t length = 4 + (index * 13) % 66;
  std::string text = index % 11 == 0 ? "   " : "";
  // Each pass adds at least two characters, so the loop ends. Index 1 wants 17 characters: words
  // 1, 8 and 43 % 16 = 11 make "1991 office forecast", which the resize cuts to "1991 office
  // forec".
  for (std::size_t word = index; text.size() < length; word = word * 5 + 3) {
    if (!text.empty() && text.back() != ' ') text += ' ';
    text += kWords[word % kWords.size()];
  }
  text.resize(length);
  return text;
}

std::string WorksheetBytes(std::size_t index) {
  WorksheetBuilder sheet;
  // The lengths are passed explicitly because the record bodies hold zero bytes, at which a plain
  // C string would end.
  sheet.Beginning()
      .Record(0x06, std::string("\x00\x00\x00\x00\x07\x00\x1F\x00", 8))  // active range
      .Record(0x2F, std::string("\x01", 1));                             // calculation count
  for (std::uint16_t column = 0; column < 2 + index % 4; ++column) {
    std::string width;
    width.push_back(static_cast<char>(column));
    width.push_back('\0');
    width.push_back(static_cast<char>(9 + column));
    sheet.Record(0x08, width);  // column width
  }
  // Cells before the first label: a varying depth.
  const std::size_t depth = (index * 37) % 25;
  // At most 24 cells, eight to a row, fill rows 0 to 2 in file order. Index 1 gives 37 % 25 = 12
  // cells: row 0 whole and half of row 1.
  for (std::size_t cell = 0; cell < depth; ++cell) {
    const auto column = static_cast<std::uint16_t>(cell % 8);
    const auto row = static_cast<std::uint16_t>(cell / 8);
    if (cell % 3 == 0) {
      // The remainder keeps the value within a signed 16-bit integer, whose largest is 32767.
      sheet.Integer(static_cast<std::int16_t>(index % 30000), column, row);
    } else {
      sheet.Number(static_cast<double>(index) / 8.0 + static_cast<double>(cell), column, row);
    }
  }
  // Indexes 5, 102, 199 and so on. Such a sheet leaves out the closing "Total" as well, so a
  // search for a label runs through to its end.
  const bool numbers_only = index % 97 == 5;  // now and then a sheet of numbers alone
  if (!numbers_only) sheet.Label(LabelText(index), kPrefixes[index % kPrefixes.size()], 0, 4);
  for (std::size_t cell = 0; cell < index % 6; ++cell)
    sheet.Number(static_cast<double>(cell) * 1.5, static_cast<std::uint16_t>(cell), 5);
  if (!numbers_only) sheet.Label("Total", '\'', 0, 6);
  sheet.End();
  return sheet.Bytes();
}

// Spreads modification days over about five and a half years.
void SetModificationDay(const std::filesystem::path& path, std::size_t index) {
  using namespace std::chrono;
  const sys_days first = year{2019} / January / 1;
  // 7919 and 2000 share no factor, so 2000 successive indexes fall on 2000 different days; index 1
  // lands 1919 days on, on 3 April 2024. Noon UTC keeps the calendar day the same in time zones
  // less than twelve hours away.
  const sys_seconds when = first + days{static_cast<int>((index * 7919) % 2000)} + hours{12};
  const timespec time{static_cast<time_t>(when.time_since_epoch().count()), 0};
  const timespec times[2] = {time, time};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
    throw std::system_error(errno, std::generic_category(), "cannot date " + path.string());
}

}  // namespace

CorpusSummary WriteWorksheetCorpus(const std::filesystem::path& directory, std::size_t count) {
  CorpusSummary summary;
  for (std::size_t index = 0; index < count; ++index) {
    const std::filesystem::path path = directory / WorksheetName(index);
    const std::string bytes = WorksheetBytes(index);
    kaldrex::testing::WriteWorksheetFile(path, bytes);
    // Dated last, since writing the file would set its modification time to the present.
    SetModificationDay(path, index);
    summary.Bytes += bytes.size();
  }
  summary.Worksheets = count;
  return summary;
}

}  // namespace kaldrex::bench
