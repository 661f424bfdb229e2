// Writes small seeds for the fuzz targets, one folder per target, each seed a
// case the rules single out: every label prefix, labels passed over, files cut
// short, body lengths over 0x7FFF; list files with every kind of line end, long
// lines, Ctrl-Z, sizes in units, UTF-8 edits; reports of 0, 56, 57 and 112
// lines; names that differ in case, need aliases or look like them, come and
// go; names files of both versions, whole and cut, beside lists; UTF-8 that CP437 has, has not, or is not valid; key
// sequences whole, cut short or broken off; command lines taken and refused; names and report text with escape
// sequences and C1 controls. The names of the sample worksheets and of the real ones beside the project (when there)
// seed the short names too; their contents are read from where they lie by tools/fuzz.
//
//   make_fuzz_seeds OUTPUT_DIRECTORY SOURCE_DIRECTORY

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/list_file.h"
#include "catalogue/name_map.h"
#include "support/worksheet_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;  // seeds holding NULs
using kaldrex::WorksheetEntry;
using kaldrex::testing::CellHead;
using kaldrex::testing::WorksheetBuilder;

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteWorksheetSeeds(const fs::path& dir) {
  const auto sheet = [] { return WorksheetBuilder().Beginning(); };
  Write(dir / "apostrophe", sheet().Label("Budget 1991").End().Bytes());
  Write(dir / "caret_blanks", sheet().Integer(7).Label("   Sales plan  ", '^').End().Bytes());
  Write(dir / "quote_backslash_bar",
        sheet().Label("x", 'x').Label("right", '"').Label("fill", '\\').Label("hidden", '|').End().Bytes());
  Write(dir / "long_label", sheet().Label(std::string(70, 'L')).End().Bytes());
  Write(dir / "empty_label", sheet().Label("").Label("later").End().Bytes());
  Write(dir / "numbers_only", sheet().Integer(1).Number(2.5).End().Bytes());
  Write(dir / "no_end", sheet().Integer(1).Bytes());
  Write(dir / "cut_header", sheet().Raw("\x0f").Bytes());
  Write(dir / "cut_label_head", sheet().Header(15, 10).Raw(CellHead(0, 0)).Bytes());
  Write(dir / "label_without_nul", sheet().Header(15, 20).Raw(CellHead(0, 0) + "'no end").Bytes());
  Write(dir / "short_label_length",
        sheet().Header(15, 2).Raw(CellHead(0, 0) + "'short").Raw(std::string(1, '\0')).End().Bytes());
  Write(dir / "huge_body", sheet().Header(0x0E, 0x8001).Raw(std::string(0x8001, 'n')).Label("after").End().Bytes());
  Write(dir / "empty", "");
}

// Records to follow a first record of each format, as archive_reader puts
// them: the label of every layout, password records, an end with more after it.
void WriteArchiveSeeds(const fs::path& dir) {
  const std::string wq1 = CellHead(0, 0) + "'\x05Quatt";
  const std::string wq2 = "\x00\x02\x00\x00\x0f\xff\"\x03Dos"s;
  const std::string wb = "\x00\x00\x01\x00\x01\x00\x00Win\x00\x00\x00"s;
  const std::string works = "\x00\x00\x00\x00\x00\x00Works\r\nlabel\x00"s;
  Write(dir / "lotus_labels", WorksheetBuilder().Label("x", 'x').Label("  Lotus \x9b", '^').End().Bytes());
  Write(dir / "quattro_labels",
        WorksheetBuilder().Record(0x0F, wq1).Record(0x0F, wq2).Record(0x800F, wb).End().Bytes());
  Write(dir / "works_label", WorksheetBuilder().Record(0x0F, works).Record(0x36, "more").End().Bytes());
  Write(dir / "release3_labels", WorksheetBuilder()
                                     .Record(0x0F, std::string(86, '\0'))
                                     .SheetLabel("\x01\x82t\x0f-\x0f*\x14\x20\xac\x10\x81\x82\x82")
                                     .End()
                                     .SheetLabel("after")
                                     .Bytes());
  Write(dir / "passwords",
        WorksheetBuilder().Record(0x02, std::string(16, 'p')).Record(0x37, "sy").Record(0x4B, "pw").Label("x").Bytes());
  Write(dir / "cut_length_byte", WorksheetBuilder().Header(0x0F, 40).Raw(wq1).Bytes());
}

WorksheetEntry Entry(std::string name, std::string description, std::int64_t size) {
  WorksheetEntry entry;
  entry.Name = std::move(name);
  entry.Description = std::move(description);
  entry.Date = "03-05-91";
  entry.Size = size;
  return entry;
}

std::string ListOf(std::size_t count) {
  std::vector<WorksheetEntry> entries;
  for (std::size_t k = 0; k < count; ++k)
    entries.push_back(Entry("SHEET" + std::to_string(k), "Sheet number " + std::to_string(k), 1000 + 37 * k));
  return kaldrex::FormatListFile(entries, "/home/user/sheets", "12-24-26");
}

void WriteListSeeds(const fs::path& dir) {
  const std::vector<WorksheetEntry> entries{
      Entry("A", "First", 0), Entry("ABCDEFGH", std::string(50, 'D'), 99'999'999), Entry("BIG", "Large", 100'000'000),
      Entry("HUGE", "Larger", std::int64_t{5} << 40), Entry("QUART~7C", "An alias", 12345)};
  const std::string list = kaldrex::FormatListFile(entries, "/home/user/sheets", "12-24-26");
  Write(dir / "written", list);
  Write(dir / "with_scan", list + "\x1a" + "A.WK1\nNEW.WK1\nBIG.WK1\nA.WK1\nlong name.wk1\n");
  std::string bare_lf = list;
  std::erase(bare_lf, '\r');
  Write(dir / "bare_lf", bare_lf);
  std::string bare_cr = list;
  std::erase(bare_cr, '\n');
  Write(dir / "bare_cr", bare_cr);
  Write(dir / "odd_lines", "A        short\r\n" + std::string(120, 'W') + "\n\r\n\rNOSIZE   x" + std::string(60, ' ') +
                               "   12 3\r\n" + std::string(70, ' ') + "  97656K\r\n" + std::string(70, ' ') +
                               "9999999T\r\ndir\r\ndate\x1atail");
  Write(dir / "trailer_only", "C:\\SHEETS\r\n12-24-26\r\n");
  // A description edited in a UTF-8 editor, and CP437 bytes that happen to
  // spell UTF-8.
  Write(dir / "utf8_edit", "A        f\xc3\xbcr" + std::string(50, ' ') +
                               "03-05-91    1234\r\n"
                               "B        \xc3\xbc\x81" +
                               std::string(47, ' ') +
                               "   03-05-91    1234\r\n"
                               "/home/user/\xc3\x9cmlaut\r\n12-24-26\r\n");
}

void WriteReportSeeds(const fs::path& dir) {
  for (const std::size_t count : {0, 1, 56, 57, 112}) Write(dir / ("lines_" + std::to_string(count)), ListOf(count));
  Write(dir / "half_k", std::string(70, ' ') + "    2560\r\ndir\r\ndate\r\n");
}

// A directory, its names file and its list, as names_file_fuzz reads them:
// records of both generations, one that vouches for nothing, a line two
// files claim, a file gone whose name another took; whole, cut, and of the
// first version.
void WriteNamesFileSeeds(const fs::path& dir) {
  const std::string reals[] = {"budget.wk1", "Quarterly report.wk1", "STOCK.WK1", "sales.wk1"};
  std::vector<WorksheetEntry> files;
  for (std::size_t at = 0; at < 4; ++at) {
    WorksheetEntry& entry = files.emplace_back();
    entry.RealName = reals[at];
    entry.Date = "01-02-91";
    entry.Size = static_cast<std::int64_t>(at + 1);  // as the target sizes them
  }
  files[0].Name = "BUDGET";
  files[1].Name = "QUART~7C";
  files[2].Name = "STOCK";
  files[3].Name = "SALES";
  files[1].TakenLine = kaldrex::KeyOfEntry("OLDQ", files[1]);
  files[3].TakenLine = kaldrex::KeyOfEntry("BUDGET", files[0]);  // claimed by budget.wk1 too
  files[2].LineShared = true;
  std::vector<WorksheetEntry> lines = files;
  lines[1].Name = "OLDQ";
  lines.push_back(files[2]);
  lines.back().Name = "GONE";
  for (WorksheetEntry& line : lines) line.Description = "stored " + line.Name;
  std::string directory;
  for (const std::string& real : reals) directory += real + "\n";
  directory += "\n";
  const std::string names = kaldrex::FormatNameMap(files);
  const std::string list = "\xFE\xFE\xFE" + kaldrex::FormatListFile(lines, "/dir", "01-02-91");
  Write(dir / "whole", directory + names + list);
  Write(dir / "cut", directory + names.substr(0, names.size() - 1) + list);
  Write(dir / "cut_in_a_record", directory + names.substr(0, names.size() / 2) + list);
  Write(dir / "version1", directory + "KALDREX names 1\nBUDGET\0budget.wk1\0QUART~7C\0Quarterly report.wk1\0"s + list);
}

void WriteTextSeeds(const fs::path& dir) {
  Write(dir / "ascii", "Budget 1991");
  Write(dir / "utf8", "Ordner mit \xc3\x9cmlaut, f\xc3\xbcr \xe2\x94\x9c\xe2\x94\x80 \xe2\x82\xac \xf0\x9f\x98\x80");
  Write(dir / "cp437", "\x9a\x81\xc3\xbc\xc4\xb3\x00\x01\x1a\xff"s);
  Write(dir / "invalid", "\xc0\xaf\xe0\x80\xaf\xed\xa0\x80\xf4\x90\x80\x80\xf8\x88\x80\x80\x80\xc3");
}

void WriteNameSeeds(const fs::path& dir, const fs::path& source) {
  Write(dir / "cases", "budget.wk1\nBUDGET.WK1\nBudget.wk1\nbudGET.WK1\n");
  Write(dir / "comings_and_goings",
        "-budget.wk1\n+BUDGET.WK1\nQuarterly 1.wk1\n-Quarterly 2.wk1\n+Quarterly 3.wk1\n"
        "+QUART~7C.WK1\nf\xc3\xbcr.wk1\n+F_R.WK1\n");
  Write(dir / "aliases",
        "Quarterly Forecast 2027.wk1\nQuarterly Forecast 2028.wk1\nQUART~7C.WK1\nx.y.wk1\n.hidden.wk1\n"
        "a b.wk1\nna\xc3\xafve.wk1\nTOOLONGNAME.WK1\nname.toolong\nnoext\ntrailing.\n");
  // Read as a names file too: stems given to two files, to none, and ones no
  // catalogue name can be.
  Write(dir / "names_file",
        "KALDREX names 1\nBUDGET\0budget.wk1\0BUDGET\0Budget.wk1\0QUART~7C\0"
        "Quarterly 1.wk1\0lower\0x.wk1\0TOOLONGSTEM\0y.wk1\0GONE\0gone.wk1\0\n"
        "budget.wk1\nBudget.wk1\nQuarterly 1.wk1\nx.wk1\ny.wk1\nQUART~7C.WK1\n"s);
  std::string many;
  for (int k = 0; k < 300; ++k) many += "Monthly sales 3-" + std::to_string(k) + ".wk1\n";
  Write(dir / "shared_prefix", many);
  // The names only: the sample and real worksheets stay where they are.
  for (const fs::path& folder : {source / "examples" / "worksheets", source / ".." / "shared" / "fixtures" / "real"}) {
    std::error_code error;
    std::string names;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      if (it->is_regular_file()) names += it->path().filename().string() + "\n";
    }
    if (!names.empty()) Write(dir / ("names_of_" + folder.parent_path().filename().string()), names);
  }
}

// Scripts for the escape decoder: 0xFE a pause, 0xFB a pause that ends a
// paste, 0xFD k a decoded key, 0xFC h l a character beyond Latin-1 (see
// escape_decoder_fuzz.cpp).
void WriteEscapeSeeds(const fs::path& dir) {
  Write(dir / "lone_esc", "\x1b");
  Write(dir / "esc_pause_letter", "\x1b\xfex");
  Write(dir / "keypad_and_cursor", "\x1bOp\x1b[A\x1bOA\x1b[5~\x1b[1;5C\x1bO5P\xfe\x1b[21~");
  Write(dir / "broken_by_esc", "\x1b[1\x1b\xfe\x1b[\x1b");
  Write(dir / "alt_keys", "\x1bx\x1b\x1b[A\x1b\xc3\xfe\x1b\xfd\x02");
  Write(dir / "cut_by_pause", "\x1b[2\xfe~\x1bO\xfeM");
  Write(dir / "glyphs_of_control_codes", "\xfc\x21\x90\xfc\x26\x6a\xfc\x26\x65\xfc\x25\xd8");
  Write(dir / "paste", "\x1b[200~pu\x1b[201~q");
  Write(dir / "paste_with_escapes", "\x1b[200~a\x1b\x1b[201x\x1b[200~\xfe\x1b[20\x1b[201~\x1b");
  Write(dir / "paste_split_and_keys",
        "\x1b[200~a\xfe\x1b[2\xfe"
        "01~\xfd\x00\xfc\x26\x65\x1b[201~");
  Write(dir / "paste_never_ended", "\x1b\x1b[200~ab\x1b[\xfb\x1b\xfeq");
}

void WriteCommandLineSeeds(const fs::path& dir) {
  Write(dir / "update", "--update\0--complete\0sheets"s);
  Write(dir / "printer", "--printer=out.prn\0--pr\0other\0dir"s);
  Write(dir / "refused", "--update\0--report\0--frob\x1b[2J"s);
  Write(dir / "short", "-hV\0-x\0-\0--\0-dir"s);
  Write(dir / "values", "--help=now\0--printer=\0--printer"s);
}

void WritePrintableSeeds(const fs::path& dir) {
  Write(dir / "retitle", "\x1b]0;x\x07 name");
  Write(dir / "c1_and_invalid",
        "a\xc2\x9b"
        "6n\xc2\x85\xff\xc0\xaf\x7f");
  Write(dir / "report_lines", "EVIL \x1b[2J\r\n\r\r\n\n\xc9\xcd\xbb\x00\x1a\r"s);
  Write(dir / "utf8_name", "Ordner f\xc3\xbcr \xe2\x82\xac");
}

// Size, five field lengths, then the fields (see export_records_fuzz.cpp).
void WriteExportSeeds(const fs::path& dir) {
  Write(dir / "plain",
        "\x57\x00\x00\x00\x00\x00\x00\x00\x0c\x03\x19\x0b\x04"
        "BUDGET91.WK1WK12024-03-05T14:22:01+01:00Budget 1991list"s);
  Write(dir / "quotes_and_escapes",
        "\xff\xff\xff\xff\xff\xff\xff\xff\x0a\x03\x06\x08\x00"
        "a,\"b\"\r\n\\cOLE\x1b[2J\x7f\xc2\x85\xff\xc3\\x41\\\\"
        "compound file"s);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_fuzz_seeds OUTPUT_DIRECTORY SOURCE_DIRECTORY\n";
    return 2;
  }
  const fs::path out = argv[1];
  try {
    fs::remove_all(out);  // no seed left over from an older version of this
    WriteWorksheetSeeds(out / "label_reader");
    WriteArchiveSeeds(out / "archive_reader");
    WriteListSeeds(out / "list_file");
    WriteReportSeeds(out / "catalogue_report");
    WriteNameSeeds(out / "short_names", argv[2]);
    WriteNamesFileSeeds(out / "names_file");
    WriteTextSeeds(out / "text_conversion");
    WriteEscapeSeeds(out / "escape_decoder");
    WriteCommandLineSeeds(out / "command_line");
    WritePrintableSeeds(out / "printable_text");
    WriteExportSeeds(out / "export_records");
  } catch (const std::exception& error) {
    std::cerr << "make_fuzz_seeds: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
