/*
 * Pins down how worksheet failures reach the user, from the error code to the text on the
 * terminal. Two table-driven tests check the pieces alone: the mapping of system errors to DOS
 * codes, and the escaping of file names. The death test then joins them: each case prepares a
 * temporary directory, runs the extraction in a child process that ends as the program would, and
 * compares both the exit status and the complete error output.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "catalogue/description_extraction.h"
#include "platform/posix_file_service.h"
#include "platform/runtime_error.h"
#include "support/temp_dir.h"
#include "support/worksheet_writer.h"
#include "text/printable_name.h"
#include "worksheet/dos_error_codes.h"

namespace kaldrex {
namespace {

using testing::CellHead;
using testing::WorksheetBuilder;

TEST(WorksheetFailure, OpenErrorsMapToDosCodes) {
  struct Case {
    std::errc Cause;
    int Code;
  };
  const std::vector<Case> cases = {
      {std::errc::no_such_file_or_directory, 2},
      {std::errc::not_a_directory, 3},
      {std::errc::filename_too_long, 3},
      {std::errc::too_many_symbolic_link_levels, 3},
      {std::errc::too_many_files_open, 4},
      {std::errc::too_many_files_open_in_system, 4},
      {std::errc::permission_denied, 5},
      {std::errc::operation_not_permitted, 5},
      {std::errc::is_a_directory, 5},
      {std::errc::read_only_file_system, 5},
      {std::errc::not_enough_memory, 8},
      {std::errc::io_error, 30},
      {std::errc::device_or_resource_busy, 32},
      {std::errc::no_such_device, 31},
      {std::errc::invalid_argument, 31},
  };
  // Each cause is tried in two categories, generic from make_error_code and then system. Both
  // carry the same errno number on POSIX, so a mapping that compared categories as well as values
  // would fail one of the two.
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorCode(std::make_error_code(c.Cause)), c.Code) << std::make_error_code(c.Cause).message();
    // The same reason as the system reports it.
    EXPECT_EQ(DosErrorCode(std::error_code(static_cast<int>(c.Cause), std::system_category())), c.Code);
  }
}

TEST(WorksheetFailure, NamesAreShownWithoutControlBytes) {
  struct Case {
    // A std::string with an explicit length, because one case holds a NUL that would end a C
    // string after "a".
    std::string Name;
    std::string Shown;
  };
  // Bad UTF-8 is escaped byte by byte, not as one unit: the cut sequence E2 82 must become
  // \xE2\x82. The C1 case is split into two literals because a hex escape takes every hex digit
  // after it, so "\x9B31m" would be read as the single escape 9B31.
  const std::vector<Case> cases = {
      {"budget.wk1", "budget.wk1"},
      {"Q1 plan (old).wk1", "Q1 plan (old).wk1"},
      {"\x1B[2Jx.wk1", "\\x1B[2Jx.wk1"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\there\x7F", "tab\\x09here\\x7F"},
      {"caf\xC3\xA9.wk1", "caf\xC3\xA9.wk1"},  // valid UTF-8 kept
      {"\xE2\x82\xAC \xF0\x9F\x93\x8A", "\xE2\x82\xAC \xF0\x9F\x93\x8A"},
      {"caf\xE9.wk1", "caf\\xE9.wk1"},  // a lone Latin-1 byte
      {"\xC2\x9B"
       "31m",
       "\\xC2\\x9B31m"},                             // C1 control introducer
      {"\xC0\xAF", "\\xC0\\xAF"},                    // overlong '/'
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // above U+10FFFF
      {"cut\xE2\x82", "cut\\xE2\\x82"},
      {"\x80", "\\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintableName(c.Name), c.Shown) << c.Shown;
}

// Ends the process as the program's top level does after a run-time error.
[[noreturn]] void RunAsTheProgramWould(const std::function<void()>& body) {
  try {
    body();
  } catch (const RuntimeError& error) {
    // The report's return value becomes the exit status, which is what the death test compares
    // with the case's Code.
    std::exit(ReportRuntimeError(error, nullptr));
  }
  // Reached when nothing was thrown. Every expected code is nonzero, so a case that fails to raise
  // its error is caught by this 0.
  std::exit(0);
}

// An extended regular expression that matches text and nothing else.
std::string Exactly(std::string_view text) {
  // The anchors matter because the death test accepts a match anywhere in the output; without
  // them, extra text before or after the report would pass.
  std::string pattern = "^";
  for (const char c : text) {
    // Reports and shown names contain such characters: "[31m" becomes "\[31m", and the full stop
    // after "0002:0001" matches only a full stop.
    if (std::string_view(".[]{}()\\*+?^$|").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern + "$";
}

enum class OnDisk { kFile, kDirectory, kNothing, kUnderAFile };

TEST(WorksheetFailureDeathTest, FatalCasesEndTheRunWithTheReport) {
  struct Case {
    const char* What;
    std::string Name;
    // Qualified because the member has the same name as the enum and hides it inside the struct.
    kaldrex::OnDisk OnDisk;
    std::string Bytes;
    int Code;
    std::string Report;
    std::string ShownName;
  };
  const std::string past_end = "Runtime error 100 at 0002:0002.";
  const std::string not_found = "Runtime error 002 at 0002:0001.";
  // Lengths given in headers deliberately exceed the bytes that follow: "body past the end"
  // announces 13 and supplies 5. Open failures are expected at 0002:0001, running out of data at
  // 0002:0002, and a directory counts as the latter.
  const std::vector<Case> cases = {
      {"empty file", "empty.wk1", OnDisk::kFile, "", 100, past_end, "empty.wk1"},
      {"cut inside the opcode", "one.wk1", OnDisk::kFile, std::string(1, '\0'), 100, past_end, "one.wk1"},
      {"cut inside a header", "hdr.wk1", OnDisk::kFile,
       WorksheetBuilder().Beginning().Raw(std::string("\x0F\x00\x0A", 3)).Bytes(), 100, past_end, "hdr.wk1"},
      {"body past the end", "body.wk1", OnDisk::kFile,
       WorksheetBuilder().Beginning().Header(testing::kRecordNumber, 13).Raw("12345").Bytes(), 100, past_end,
       "body.wk1"},
      {"unlisted label's rest past the end", "rest.wk1", OnDisk::kFile,
       WorksheetBuilder().Header(testing::kRecordLabel, 20).Raw(CellHead(0, 0) + "Xabc").Bytes(), 100, past_end,
       "rest.wk1"},
      {"label without NUL", "nonul.wk1", OnDisk::kFile,
       WorksheetBuilder().Beginning().Header(testing::kRecordLabel, 12).Raw(CellHead(0, 0) + "'no end").Bytes(), 100,
       past_end, "nonul.wk1"},
      {"short label record at the end", "short.wk1", OnDisk::kFile,
       WorksheetBuilder().Beginning().Header(testing::kRecordLabel, 3).Raw(std::string("\xFF\x00\x00", 3)).Bytes(), 100,
       past_end, "short.wk1"},
      {"no end record and no label", "noend.wk1", OnDisk::kFile,
       WorksheetBuilder().Beginning().Integer(5).Number(1.0, 1).Label("x", 'N').Bytes(), 100, past_end, "noend.wk1"},
      {"a directory where the worksheet was", "dir.wk1", OnDisk::kDirectory, "", 100, past_end, "dir.wk1"},
      {"removed file", "gone.wk1", OnDisk::kNothing, "", 2, not_found, "gone.wk1"},
      {"path through a file", "plain.wk1/inner.wk1", OnDisk::kUnderAFile, "", 3, "Runtime error 003 at 0002:0001.",
       "plain.wk1/inner.wk1"},
      {"name with control bytes", "bad\x1B[31m\xFF.wk1", OnDisk::kNothing, "", 2, not_found, "bad\\x1B[31m\\xFF.wk1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    testing::TempDir directory;
    switch (c.OnDisk) {
      case OnDisk::kFile:
        testing::WriteWorksheetFile(directory / c.Name, c.Bytes);
        break;
      case OnDisk::kDirectory:
        std::filesystem::create_directory(directory / c.Name);
        break;
      case OnDisk::kUnderAFile:
        // For "plain.wk1/inner.wk1" this writes "plain.wk1" as an empty file, so the path runs
        // through something that is not a directory.
        testing::WriteWorksheetFile(directory / std::filesystem::path(c.Name).parent_path().string(), "");
        break;
      case OnDisk::kNothing:
        break;
    }
    // Opened by its name alone, from the catalogued directory, as in a run.
    const auto run = [&] {
      // Runs only in the child process, so the test's own working directory stays as it was.
      std::filesystem::current_path(directory.path());
      PosixFileService files;
      WorksheetEntry entry;
      // Differs from RealName on purpose: the report must show the name on disk, not this one.
      entry.Name = "ANY.WK1";
      entry.RealName = c.Name;
      entry.IsNew = true;
      std::vector<WorksheetEntry> table{entry};
      ExtractDescriptions(files, table);
    };
    EXPECT_EXIT(RunAsTheProgramWould(run), ::testing::ExitedWithCode(c.Code),
                Exactly(c.Report + "\nWorksheet: " + c.ShownName + "\n"));
  }
}

}  // namespace
}  // namespace kaldrex
