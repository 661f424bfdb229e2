#pragma once
// The command line:
//   kaldrex [--printer FILE] [DIRECTORY]          the full-screen program
//   kaldrex --update [--complete] [DIRECTORY]     one update, no screen
//   kaldrex --report [DIRECTORY]                  the printed report on stdout
//   kaldrex --help | --version                    (also -h, -V)
// in the usual forms: options before or after the directory, --printer=FILE
// beside --printer FILE, long options abbreviated, -- before a directory
// that begins with a dash.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kaldrex {

enum class ProgramMode { kScreen, kUpdate, kReport, kHelp, kVersion };

struct CommandLine {
  ProgramMode Mode = ProgramMode::kScreen;
  bool Complete = false;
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
