/*
 * Runs argument lists through ParseCommandLine, compares the outcome with tables of expected
 * values, and then examines the text from UsageText. A parse gives either a Parsed value holding
 * mode, directory, printer file and flags, or an empty Parsed and a message in Error. The
 * accepting tests therefore assert Parsed before they look inside it, while the refusing test
 * expects it empty and compares the exact message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace kaldrex {
namespace {

// Besides the plain spellings, the rows fix that a long option may be shortened (--up, --comp,
// --print), that a value may be the next argument or follow an equals sign, and that the directory
// may stand before or after the options. After "--" an argument is a directory even with a leading
// dash, so "--odd name" and "-h" are taken as names; a lone "-" is one as well. For "-hV" the mode
// is kHelp.
TEST(CommandLine, UnderstandsEachForm) {
  struct Case {
    std::vector<std::string_view> Arguments;
    ProgramMode Mode;
    std::optional<std::string> Directory;
    std::optional<std::string> Printer;
    bool Complete;
  };
  const std::vector<Case> cases = {
      {{}, ProgramMode::kScreen, std::nullopt, std::nullopt, false},
      {{"/tmp/sheets"}, ProgramMode::kScreen, "/tmp/sheets", std::nullopt, false},
      {{"--printer", "out.prn", "dir"}, ProgramMode::kScreen, "dir", "out.prn", false},
      {{"--printer=out.prn"}, ProgramMode::kScreen, std::nullopt, "out.prn", false},
      {{"dir", "--printer", "out.prn"}, ProgramMode::kScreen, "dir", "out.prn", false},
      {{"--print=out.prn"}, ProgramMode::kScreen, std::nullopt, "out.prn", false},
      {{"--up", "--comp"}, ProgramMode::kUpdate, std::nullopt, std::nullopt, true},
      {{"--update", "dir"}, ProgramMode::kUpdate, "dir", std::nullopt, false},
      {{"--complete", "--update"}, ProgramMode::kUpdate, std::nullopt, std::nullopt, true},
      {{"--report", "dir"}, ProgramMode::kReport, "dir", std::nullopt, false},
      {{"--", "--odd name"}, ProgramMode::kScreen, "--odd name", std::nullopt, false},
      {{"--update", "--", "-h"}, ProgramMode::kUpdate, "-h", std::nullopt, false},
      {{"-"}, ProgramMode::kScreen, "-", std::nullopt, false},
      {{"dir", "--help"}, ProgramMode::kHelp, "dir", std::nullopt, false},
      {{"--version"}, ProgramMode::kVersion, std::nullopt, std::nullopt, false},
      {{"-h"}, ProgramMode::kHelp, std::nullopt, std::nullopt, false},
      {{"-V", "dir"}, ProgramMode::kVersion, "dir", std::nullopt, false},
      {{"-hV"}, ProgramMode::kHelp, std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    const ParsedCommandLine parsed = ParseCommandLine(c.Arguments);
    // ASSERT leaves the test at once, since the lines below dereference Parsed; the rows after a
    // refused one are then not run. The first row has no arguments, so Arguments.front() could not
    // serve as the message here.
    ASSERT_TRUE(parsed.Parsed) << parsed.Error;
    EXPECT_EQ(parsed.Parsed->Mode, c.Mode);
    EXPECT_EQ(parsed.Parsed->Directory, c.Directory);
    EXPECT_EQ(parsed.Parsed->PrinterFile, c.Printer);
    EXPECT_EQ(parsed.Parsed->Complete, c.Complete);
  }
}

// The -r flag is tried together with update, report and export. In the last row it follows "--",
// so it becomes the directory and Recursive stays false.
TEST(CommandLine, TakesTheExportFormAndTheWholeTree) {
  struct Case {
    std::vector<std::string_view> Arguments;
    ProgramMode Mode;
    ExportForm Form;
    bool Recursive;
    std::optional<std::string> Directory;
  };
  const std::vector<Case> cases = {
      {{"--export", "csv"}, ProgramMode::kExport, ExportForm::kCsv, false, std::nullopt},
      {{"--export=jsonl", "dir"}, ProgramMode::kExport, ExportForm::kJsonl, false, "dir"},
      {{"dir", "--exp", "jsonl", "-r"}, ProgramMode::kExport, ExportForm::kJsonl, true, "dir"},
      {{"-r", "--update", "--complete"}, ProgramMode::kUpdate, ExportForm::kCsv, true, std::nullopt},
      {{"--report", "--rec"}, ProgramMode::kReport, ExportForm::kCsv, true, std::nullopt},
      {{"--update", "--", "-r"}, ProgramMode::kUpdate, ExportForm::kCsv, false, "-r"},
  };
  for (const Case& c : cases) {
    const ParsedCommandLine parsed = ParseCommandLine(c.Arguments);
    ASSERT_TRUE(parsed.Parsed) << parsed.Error;
    // front() identifies the failing row in the output. It needs a non-empty argument list, so a
    // row without arguments does not belong in this table.
    EXPECT_EQ(parsed.Parsed->Mode, c.Mode) << c.Arguments.front();
    EXPECT_EQ(parsed.Parsed->Recursive, c.Recursive) << c.Arguments.front();
    EXPECT_EQ(parsed.Parsed->Directory, c.Directory) << c.Arguments.front();
    // The form is compared for exports only; the other rows carry kCsv just to fill the column.
    if (c.Mode == ProgramMode::kExport) {
      EXPECT_EQ(parsed.Parsed->Export, c.Form) << c.Arguments.front();
    }
  }
}

// The rows also fix which problem is reported. "--frob" is refused although --help follows, and
// "-hx" is refused for its second letter, named alone as '-x'. An empty value counts as a missing
// one, so "--printer=" and "--printer" share a message. Form names are case-sensitive. Of the two
// bytes in "-\xC3\xA9" only the first is named.
TEST(CommandLine, RefusesWhatItDoesNotUnderstandNamingTheProblem) {
  const std::pair<std::vector<std::string_view>, std::string> cases[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"--frobnicate=3", "dir"}, "unknown option '--frobnicate=3'"},
      {{"-x"}, "unknown option '-x'"},
      {{"-hx"}, "unknown option '-x'"},
      {{"--help=now"}, "--help takes no value"},
      {{"--frob", "--help"}, "unknown option '--frob'"},
      {{"--printer"}, "--printer needs a file name"},
      {{"--printer="}, "--printer needs a file name"},
      {{"a", "b"}, "only one directory can be given"},
      {{"--complete"}, "--complete goes with --update"},
      {{"--update", "--report"}, "--update and --report cannot be used together"},
      {{"--update", "--printer", "f"}, "--printer goes with the full-screen program only"},
      {{"--export", "csv", "--printer", "f"}, "--printer goes with the full-screen program only"},
      {{"--export"}, "--export needs a form: csv or jsonl"},
      {{"--export="}, "--export needs a form: csv or jsonl"},
      {{"--export=xml"}, "--export takes csv or jsonl, not 'xml'"},
      {{"--export", "CSV"}, "--export takes csv or jsonl, not 'CSV'"},
      {{"--export", "csv", "--update"}, "--export cannot be used with --update or --report"},
      {{"--report", "--export=jsonl"}, "--export cannot be used with --update or --report"},
      {{"--export", "csv", "--complete"}, "--complete goes with --update"},
      {{"-r"}, "--recursive goes with --update, --report or --export"},
      {{"--recursive", "dir"}, "--recursive goes with --update, --report or --export"},
      // The user's bytes in their printable form: no escape sequence reaches the terminal.
      {{"--fr\x1B[2Job"}, "unknown option '--fr\\x1B[2Job'"},
      {{"-\x07"}, "unknown option '-\\x07'"},
      {{"-\xC3\xA9"}, "unknown option '-\\xC3'"},
  };
  for (const auto& [arguments, error] : cases) {
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    EXPECT_FALSE(parsed.Parsed) << arguments.front();
    EXPECT_EQ(parsed.Error, error) << arguments.front();
  }
  // A refusal leaves nothing behind for the next parse.
  ASSERT_TRUE(ParseCommandLine({"dir"}).Parsed);
  EXPECT_EQ(ParseCommandLine({"dir"}).Parsed->Directory, "dir");
}

TEST(CommandLine, HelpListsTheKeysInFourLinesAndNamesTheManualPage) {
  const std::string help = UsageText();
  const std::size_t keys = help.find("Keys of the catalogue screen:\n");
  ASSERT_NE(keys, std::string::npos) << help;
  std::vector<std::string> lines;
  // Starts on the line after the heading and stops at the first line that does not begin with two
  // blanks, so the key lines must stay indented and together.
  for (std::size_t start = help.find('\n', keys) + 1; help.compare(start, 2, "  ") == 0;) {
    const std::size_t end = help.find('\n', start);
    lines.push_back(help.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 4u) << help;
  std::string words;
  // The blank added after each line lets a key at a line's end match too. The keys are searched
  // with a blank on both sides, which keeps " Up " from being found inside "PgUp".
  for (const std::string& line : lines) words += line + " ";
  for (const char* key : {" Up ", " Down ", " PgUp ", " PgDn ", " Home ", " End ", " / ", " P ", " V ", " U ", " q ",
                          " ESC ", " F1 ", " ? ", " Ctrl-L "})
    EXPECT_NE(words.find(key), std::string::npos) << key;
  EXPECT_NE(help.find("man kaldrex"), std::string::npos);
  // The distance from start to the newline is the line's length in bytes without the newline.
  // Stepping past the final newline brings start to help.size(), which ends the loop.
  for (std::size_t start = 0; start < help.size(); start = help.find('\n', start) + 1)
    EXPECT_LE(help.find('\n', start) - start, 79u) << "a line that does not fit a terminal";
}

}  // namespace
}  // namespace kaldrex
