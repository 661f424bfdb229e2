/*
 * Writes a reproducible tree of small generated spreadsheet files and counts what it wrote.
 * WriteTreeCorpus numbers the files consecutively across the directories, and MakeFile derives
 * name, format and content from that number alone, with no random source. The summary is added up
 * from the bytes handed to the writer, not read back from disk.
 */
#include "tree_corpus.h"

#include <string>
#include <string_view>

#include "support/worksheet_writer.h"

namespace kaldrex::bench {

namespace {

using kaldrex::testing::WorksheetBuilder;

// Directories per group: the tree is root/gNN/dNNNN/.
constexpr std::size_t kDirectoriesPerGroup = 100;

// Cells before the label, then the label: a sheet of a few hundred bytes.
void Cells(WorksheetBuilder& sheet, std::size_t index) {
  // Between 0 and 24 cells: index 1 gives 37 % 25 = 12, index 2 gives 74 % 25 = 24.
  for (std::size_t cell = 0; cell < (index * 37) % 25; ++cell)
    sheet.Number(static_cast<double>(index) + static_cast<double>(cell), static_cast<std::uint16_t>(cell % 8),
                 static_cast<std::uint16_t>(cell / 8));
}

std::string Label(std::size_t index) { return "Sheet " + std::to_string(index) + " of the archive"; }

// The file index of a directory: its name and bytes, by the format it gets.
struct File {
  std::string Name;
  std::string Bytes;
  bool Worksheet = false;  // .WK1
};

File MakeFile(std::size_t index) {
  // Names can repeat 100,000 indices apart; a directory with no more files than that keeps them
  // distinct.
  const std::string number = std::to_string(index % 100'000);
  WorksheetBuilder sheet;
  switch (index % 10) {
    case 6:
      sheet.Beginning(0x0404);
      Cells(sheet, index);
      sheet.Label(Label(index)).End();
      return {"W" + number + ".WKS", sheet.Bytes(), false};
    case 7: {
      // Quattro: the label's text after a length byte.
      const std::string text = Label(index);
      std::string body = testing::CellHead(0, 4);
      body += '\'';
      // One byte is enough: the text is 21 characters plus the digits of index.
      body += static_cast<char>(text.size());
      body += text;
      sheet.Beginning(0x5120).Record(testing::kRecordLabel, body).End();
      return {"Q" + number + ".WQ1", sheet.Bytes(), false};
    }
    case 8:
      sheet.LongBeginning(0x1000).SheetLabel(Label(index), '\'', 4).End();
      return {"R" + number + ".WK3", sheet.Bytes(), false};
    case 9:
      // One index in 50 (9, 59, 109) becomes a 512-byte compound file; 19, 29, 39 and 49 fall
      // through to .WK1, which makes 34 of every 50 consecutive files .WK1.
      if (index % 50 == 9) {
        return {"B" + number + ".WB3", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'),
                false};
      }
      [[fallthrough]];
    default:
      sheet.Beginning();
      Cells(sheet, index);
      sheet.Label(Label(index)).End();
      return {(index % 3 == 0 ? "s" : "S") + number + ".WK1", sheet.Bytes(), true};
  }
}

// Pads with zeros to at least digits characters and never cuts: 7 in three digits is 007, 1234
// stays 1234. The comparison keeps the unsigned subtraction from wrapping.
std::string Numbered(std::string_view prefix, std::size_t number, std::size_t digits) {
  std::string text = std::to_string(number);
  return std::string(prefix) + std::string(digits > text.size() ? digits - text.size() : 0, '0') + text;
}

}  // namespace

TreeSummary WriteTreeCorpus(const std::filesystem::path& root, std::size_t directories, std::size_t files_each) {
  TreeSummary summary;
  for (std::size_t d = 0; d < directories; ++d) {
    // Directory 123 is g001/d23.
    const std::filesystem::path directory =
        root / Numbered("g", d / kDirectoriesPerGroup, 3) / Numbered("d", d % kDirectoriesPerGroup, 2);
    std::filesystem::create_directories(directory);
    for (std::size_t f = 0; f < files_each; ++f) {
      const File file = MakeFile(d * files_each + f);
      kaldrex::testing::WriteWorksheetFile(directory / file.Name, file.Bytes);
      ++summary.Files;
      summary.FileBytes += file.Bytes.size();
      if (file.Worksheet) {
        ++summary.Worksheets;
        summary.WorksheetBytes += file.Bytes.size();
      }
    }
    ++summary.Directories;
  }
  return summary;
}

}  // namespace kaldrex::bench
