#pragma once
// The command line:
//   kaldrex [--printer FILE] [DIRECTORY]          the full-screen program
//   kaldrex --update [--complete] [--recursive] [DIRECTORY]   one update, no screen
//   kaldrex --report [--recursive] [DIRECTORY]                the printed report on stdout
//   kaldrex --export csv|jsonl [--recursive] [DIRECTORY]      the inventory on stdout
//   kaldrex --help | --version                                (also -h, -V)
// in the usual forms: options before or after the directory, --printer=FILE
// beside --printer FILE (and --export=csv beside --export csv), long options
// abbreviated, -r for --recursive, -- before a directory that begins with a
// dash.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kaldrex {

enum class ProgramMode { kScreen, kUpdate, kReport, kExport, kHelp, kVersion };

// The form of the export's records.
enum class ExportForm { kCsv, kJsonl };

struct CommandLine {
  ProgramMode Mode = ProgramMode::kScreen;
  bool Complete = false;
  bool Recursive = false;                // the whole tree below the directory
  ExportForm Export = ExportForm::kCsv;  // for kExport
  std::optional<std::string> Directory;
  std::optional<std::string> PrinterFile;
};

struct ParsedCommandLine {
  std::optional<CommandLine> Parsed;  // empty when the arguments are not understood
  std::string Error;                  // what was wrong with them, fit for a terminal
};

ParsedCommandLine ParseCommandLine(const std::vector<std::string_view>& arguments);

std::string UsageText();
std::string VersionText();

}  // namespace kaldrex
