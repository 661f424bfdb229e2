// The export: which description each file gets and from where, its fields
// read back by other programs' rules (CSV by RFC 4180, JSON by a JSON
// parser), byte for byte, and its exit statuses.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/batch_mode.h"
#include "app/export_mode.h"
#include "platform/exit_status.h"
#include "platform/posix_directory_service.h"
#include "platform/posix_directory_tree.h"
#include "platform/posix_file_service.h"
#include "support/export_parsing.h"
#include "support/fixed_date_service.h"
#include "support/scoped_time_zone.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/worksheet_writer.h"
#include "text/utf8_cp437.h"

namespace kaldrex {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WorksheetBuilder;

// Status starts at -1, which none of the tests expects, so a run that never set it would show.
struct Exported {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// The export of dir run in this process, its output caught in memory.
Exported Export(const fs::path& dir, ExportForm form, bool recursive = false, unsigned threads = 1) {
  const testing::ScopedCurrentDirectory inside(dir);
  // RunExport writes to a file descriptor, not to a stream, so a file in memory stands in for
  // standard output and keeps the exact bytes.
  const int out = ::memfd_create("export", MFD_CLOEXEC);
  EXPECT_GE(out, 0);
  PosixFileService files;
  PosixDirectoryTree tree(files);
  std::ostringstream err;
  Exported result;
  result.Status = RunExport(tree, dir.string(), form, recursive, threads, out, err);
  result.Err = err.str();
  // The offset of the end is the number of bytes written. pread then reads from 0 whatever the
  // current offset is.
  const off_t size = ::lseek(out, 0, SEEK_END);
  result.Out.resize(static_cast<std::size_t>(size));
  EXPECT_EQ(::pread(out, result.Out.data(), result.Out.size(), 0), size);
  ::close(out);
  return result;
}

// The records of a CSV export by path, the header checked and left out.
std::map<std::string, std::vector<std::string>> CsvByPath(const std::string& text) {
  const auto records = testing::ParseCsv(text);
  EXPECT_TRUE(records) << text;
  std::map<std::string, std::vector<std::string>> by_path;
  // The EXPECT above does not stop the function, so this return keeps an empty result from being
  // dereferenced.
  if (!records) return by_path;
  EXPECT_EQ((*records)[0],
            (std::vector<std::string>{"path", "format", "size", "mtime", "description", "source", "error"}));
  // Record 0 is the header. The path is the key and also stays as the record's first field, which
  // lets whole records be compared with the JSON values.
  for (std::size_t at = 1; at < records->size(); ++at) by_path[(*records)[at][0]] = (*records)[at];
  return by_path;
}

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& item : fs::directory_iterator(dir)) names.insert(item.path().filename());
  return names;
}

// Takes seconds since the epoch, so the stored time does not depend on the time zone a test has
// set.
void SetModified(const fs::path& file, std::time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

void Write(const fs::path& file, const std::string& bytes) { testing::WriteWorksheetFile(file, bytes); }

// The catalogue's update of dir, as --update makes it.
void Update(const fs::path& dir) {
  // The update works in the current directory, where it leaves the List123.Txt that the test edits
  // afterwards.
  const testing::ScopedCurrentDirectory inside(dir);
  PosixFileService files;
  PosixDirectoryService directories;
  testing::FixedDateService dates;
  NoPrinter printer;
  Services services{files, directories, dates, printer};
  RunState state;
  state.NamedDir = dir.string();
  std::ostringstream out, err;
  ASSERT_EQ(RunBatchUpdate(services, state, false, BatchOutput{out, err}), 0) << err.str();
}

TEST(Export, TakesTheDescriptionsAnIncrementalUpdateWouldKeep) {
  const testing::ScopedTimeZone zone("XYZ-05:30");  // 5 hours 30 minutes east of UTC
  TempDir dir;
  Write(dir / "BUDGET.WK1", testing::TypicalWorksheet("Budget 1991"));
  Write(dir / "SALES.WK1", testing::TypicalWorksheet("Sales plan"));
  Write(dir / "MOVED.WK1", testing::TypicalWorksheet("As read"));
  Update(dir.path());
  // By hand: one description edited, which the next update keeps, and one
  // line's size column, which puts its file in doubt, so it is read again.
  std::string list = dir.ReadFile("List123.Txt");
  // The list is kept in CP437, where ü is one byte and not the two of UTF-8, so the text is
  // converted before its length is used.
  const std::string edited = Utf8ToCp437("Budget, \"hand\" edited, für");
  // Overwrites as many bytes as it inserts, so the columns behind the description do not move: 26
  // bytes, the 11 of "Budget 1991" and 15 of the blanks after it.
  list.replace(list.find("Budget 1991"), edited.size(), edited);
  // The blanks that pad the name to eight characters make this find the name column, so the offset
  // below counts from the start of that line.
  const std::size_t moved = list.find("MOVED   ");
  list[moved + 77] = '9';
  dir.WriteFile("List123.Txt", list);
  // Written after the update, so the list has no line for it and its description has to come from
  // the worksheet.
  Write(dir / "NEW.WK1", testing::TypicalWorksheet("Brand new"));
  // The length is passed explicitly because the bytes contain zeros, at which a plain string
  // literal would end.
  Write(dir / "Notes.wq1", std::string("\x00\x00\x02\x00\x20\x51\x0F\x00\x14\x00", 10));  // a label cut off
  Write(dir / "Archive.wb3", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'));
  SetModified(dir / "NEW.WK1", 1'709'648'521);  // 2024-03-05 14:22:01 UTC
  const std::set<std::string> before = Names(dir.path());

  const Exported csv = Export(dir.path(), ExportForm::kCsv);
  // One file that ends too soon sets the status of the whole run, yet the records of all six files
  // are still written.
  EXPECT_EQ(csv.Status, 1) << "the WQ1 ends too soon";
  EXPECT_EQ(csv.Err, "");
  EXPECT_EQ(Names(dir.path()), before) << "nothing written, not even the lock";
  const auto records = CsvByPath(csv.Out);
  // Three listed files and three written later, two of them with extensions other than WK1;
  // List123.Txt itself gets no record.
  ASSERT_EQ(records.size(), 6u) << csv.Out;
  // Drops the path, so the indexes below are 0 format, 1 size, 2 mtime, 3 description, 4 source
  // and 5 error.
  const auto fields = [&](const std::string& path) {
    const auto found = records.find(path);
    return found == records.end() ? std::vector<std::string>{}
                                  : std::vector<std::string>(found->second.begin() + 1, found->second.end());
  };
  const std::string new_size = std::to_string(fs::file_size(dir / "NEW.WK1"));
  // The ü stored in the list as one CP437 byte comes out as UTF-8 again.
  EXPECT_EQ(fields("BUDGET.WK1")[3], "Budget, \"hand\" edited, für");
  EXPECT_EQ(fields("BUDGET.WK1")[4], "list");
  EXPECT_EQ(fields("SALES.WK1")[3], "Sales plan");
  EXPECT_EQ(fields("SALES.WK1")[4], "list");
  EXPECT_EQ(fields("MOVED.WK1")[3], "As read");
  EXPECT_EQ(fields("MOVED.WK1")[4], "worksheet") << "in doubt: read afresh";
  // 14:22:01 UTC plus 5 hours 30 minutes is 19:52:01, written with its offset.
  EXPECT_EQ(fields("NEW.WK1"),
            (std::vector<std::string>{"WK1", new_size, "2024-03-05T19:52:01+05:30", "Brand new", "worksheet", ""}));
  EXPECT_EQ(fields("Notes.wq1")[0], "WQ1");
  EXPECT_EQ(fields("Notes.wq1")[5], "ends too soon");
  EXPECT_EQ(fields("Notes.wq1")[4], "") << "no description from anywhere";
  EXPECT_EQ(fields("Archive.wb3")[0], "OLE");
  EXPECT_EQ(fields("Archive.wb3")[5], "compound file, not a record stream");
  EXPECT_EQ(csv.Out.substr(csv.Out.find("\r\nArchive.wb3") + 2, 12), "Archive.wb3,") << "byte order: A < B < M < N < S";

  // The same records as JSON, key for key in the same order.
  const Exported jsonl = Export(dir.path(), ExportForm::kJsonl);
  EXPECT_EQ(jsonl.Status, 1);
  std::istringstream lines(jsonl.Out);
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    // ordered_json keeps keys in the order they were read; the plain json type would sort them and
    // hide a wrong order.
    const nlohmann::ordered_json object = nlohmann::ordered_json::parse(line);
    std::vector<std::string> keys, values;
    for (const auto& [key, value] : object.items()) {
      keys.push_back(key);
      // The size is a JSON number but text in CSV, so numbers are turned into digits before the
      // two are compared.
      values.push_back(value.is_number() ? std::to_string(value.get<std::int64_t>()) : value.get<std::string>());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"path", "format", "size", "mtime", "description", "source", "error"}));
    EXPECT_EQ(values, records.at(values[0])) << line;
  }
  EXPECT_EQ(count, records.size());
}

// Names and labels with every kind of byte a field can hold come back whole
// from both forms, and no control byte reaches the output but the line ends.
TEST(Export, FieldsComeBackByteForByteAndHoldNoControlBytes) {
  // Between them the names hold CSV's own special characters, line ends, an escape sequence, valid
  // and broken UTF-8, C1 control characters, and blanks at both ends of the stem.
  const std::vector<std::string> names = {
      "comma,name.wk1",  "quote\"d.wk1",    "cr\r\nlf.wk1",           "f\xC3\xBCr.wk1", "ctl\x01\x1B[2J\x7F.wk1",
      "back\\slash.wk1", "bad\xFF\xC3.wk1", "c1\xC2\x85\xC2\x9B.wk1", "  blanks  .wk1", "plain.WKS"};
  const std::string label = "a \"quoted\", \\ label";
  TempDir dir;
  for (const std::string& name : names)
    Write(dir / name, WorksheetBuilder().Beginning(0x0404).Label(label).End().Bytes());
  // A comma or a quote puts the field in quotes, with inner quotes doubled. Control characters
  // become \x escapes, and a backslash is doubled so that it cannot be taken for the start of one.
  // The format column says WKS although these names end in .wk1, so it comes from the contents.
  const std::map<std::string, std::string> csv_lines = {
      {"comma,name.wk1", "\"comma,name.wk1\",WKS,"},
      {"quote\"d.wk1", "\"quote\"\"d.wk1\",WKS,"},
      {"cr\r\nlf.wk1", "cr\\x0D\\x0Alf.wk1,WKS,"},
      {"back\\slash.wk1", "back\\\\slash.wk1,WKS,"},
      {"c1\xC2\x85\xC2\x9B.wk1", "c1\\xC2\\x85\\xC2\\x9B.wk1,WKS,"},
  };

  for (const ExportForm form : {ExportForm::kCsv, ExportForm::kJsonl}) {
    SCOPED_TRACE(form == ExportForm::kCsv ? "csv" : "jsonl");
    const Exported exported = Export(dir.path(), form);
    ASSERT_EQ(exported.Status, 0) << exported.Err;
    std::size_t line_ends = 0;
    for (std::size_t at = 0; at < exported.Out.size(); ++at) {
      const auto byte = static_cast<unsigned char>(exported.Out[at]);
      if (byte == '\n') {
        ++line_ends;
        EXPECT_TRUE(form == ExportForm::kJsonl || (at > 0 && exported.Out[at - 1] == '\r')) << at;
        continue;
      }
      // In CSV a carriage return is allowed directly before a line feed and nowhere else; in JSONL
      // it is not allowed at all.
      if (byte == '\r' && form == ExportForm::kCsv && at + 1 < exported.Out.size() && exported.Out[at + 1] == '\n')
        continue;
      EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "a control byte at " << at;
    }
    // The name with the bytes FF and C3 is not valid UTF-8 itself, so it cannot have been copied
    // out as it is.
    EXPECT_TRUE(IsNonAsciiUtf8(exported.Out)) << "valid UTF-8 throughout";
    // Ten names give ten lines as JSONL and eleven as CSV, which has the header. A line feed from
    // inside a name would raise the count.
    EXPECT_EQ(line_ends, names.size() + (form == ExportForm::kCsv ? 1 : 0));

    std::vector<std::vector<std::string>> records;
    if (form == ExportForm::kCsv) {
      for (const auto& [name, start] : csv_lines)
        EXPECT_NE(exported.Out.find("\r\n" + start), std::string::npos) << start;
      const auto parsed = testing::ParseCsv(exported.Out);
      ASSERT_TRUE(parsed);
      records.assign(parsed->begin() + 1, parsed->end());
    } else {
      std::istringstream lines(exported.Out);
      for (std::string line; std::getline(lines, line);) {
        // Fields are taken by key in the order of the CSV header, so both forms go through the
        // same checks below.
        const nlohmann::json object = nlohmann::json::parse(line);
        records.push_back({object["path"], object["format"], std::to_string(object["size"].get<std::int64_t>()),
                           object["mtime"], object["description"], object["source"], object["error"]});
      }
    }
    std::set<std::string> paths;
    for (const std::vector<std::string>& record : records) {
      ASSERT_EQ(record.size(), 7u);
      // Undoing the escapes has to give back the exact bytes of the name on disk; the set is
      // compared with the original names after the loop.
      const std::optional<std::string> path = testing::UndoReversible(record[0]);
      ASSERT_TRUE(path) << record[0];
      paths.insert(*path);
      EXPECT_EQ(testing::UndoReversible(record[4]), label) << record[0];
    }
    EXPECT_EQ(paths, std::set<std::string>(names.begin(), names.end()));
  }
}

// A reader that has gone away ends the export at once and without a word;
// the process is not ended by SIGPIPE.
TEST(Export, AClosedOutputEndsItQuietly) {
  TempDir dir;
  for (int i = 0; i < 2000; ++i) Write(dir / ("S" + std::to_string(i) + ".WK1"), testing::TypicalWorksheet("x"));
  int ends[2];
  // With the read end closed, a write to the other end fails with EPIPE and by default raises
  // SIGPIPE. The export runs inside the test process here, so that signal would end the test
  // program too.
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  const testing::ScopedCurrentDirectory inside(dir.path());
  PosixFileService files;
  PosixDirectoryTree tree(files);
  std::ostringstream err;
  EXPECT_EQ(RunExport(tree, dir.path().string(), ExportForm::kCsv, true, 4, ends[1], err), kExitStatusBrokenPipe);
  EXPECT_EQ(err.str(), "");
  ::close(ends[1]);
}

TEST(Export, ExitStatuses) {
  const std::string password = WorksheetBuilder().Beginning().Record(0x4B, "secret").Label("hidden").End().Bytes();
  const std::string companion("\x00\x00\x1A\x00\x01\x80", 6);
  const std::string compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  struct Case {
    const char* What;
    std::vector<std::pair<std::string, std::string>> Files;
    int Status;
    // Looked for in the CSV output, where it is a field of the file's record; standard error stays
    // empty even when the status is 1.
    std::string Error;  // of the one file, or of the run
  };
  // A file that is recognised but has no description to give leaves the status at 0; one that is
  // cut short or of no known format makes it 1.
  const std::vector<Case> cases = {
      {"a sheet under a password is what it is", {{"LOCKED.WK1", password}}, 0, "protected by a password"},
      {"a formatting companion too", {{"SHEET.FM3", companion}}, 0, "formatting companion, not a worksheet"},
      {"and a compound file", {{"BOOK.QPW", compound}}, 0, "compound file, not a record stream"},
      {"a stream that ends too soon is not", {{"CUT.WK1", std::string("\x00\x00\x02", 3)}}, 1, "ends too soon"},
      {"nor is a file of no format of the family", {{"ODD.WK3", "plain text"}}, 1, "not a worksheet format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // A new directory for each case, so that the status depends on that case's file alone.
    TempDir dir;
    for (const auto& [name, bytes] : c.Files) Write(dir / name, bytes);
    const testing::ProcessResult run = testing::RunProgramBinary({"--export", "csv", dir.path().string()});
    EXPECT_EQ(run.Status, c.Status) << run.Err;
    EXPECT_NE(run.Out.find(c.Error), std::string::npos) << run.Out;
    EXPECT_EQ(run.Err, "");
  }
  TempDir dir;
  // A directory that does not exist gives status 2 and no output, not even a header. This call
  // also covers the form with an equals sign.
  const testing::ProcessResult missing = testing::RunProgramBinary({"--export=jsonl", (dir / "none").string()});
  EXPECT_EQ(missing.Status, 2);
  EXPECT_EQ(missing.Out, "");
  EXPECT_EQ(testing::RunProgramBinary({"--export", "xml", dir.path().string()}).Status, 2);
  const testing::ProcessResult empty = testing::RunProgramBinary({"--export", "csv", dir.path().string()});
  EXPECT_EQ(empty.Status, 0) << "nothing to list is no failure";
  // The CSV header is written even when there are no records, while the JSONL output for the same
  // directory is completely empty.
  EXPECT_EQ(empty.Out, "path,format,size,mtime,description,source,error\r\n");
  EXPECT_EQ(testing::RunProgramBinary({"--export", "jsonl", dir.path().string()}).Out, "");
}

}  // namespace
}  // namespace kaldrex
