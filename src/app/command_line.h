#pragma once
// The command line:
//   kaldrex [--printer FILE] [DIRECTORY]          the full-screen program
//   kaldrex --update [--complete] [DIRECTORY]     one update, no screen
//   kaldrex --report [DIRECTORY]                  the printed report on stdout
//   kaldrex --help | --version

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kaldrex {

enum class ProgramMode { kScreen, kUpdate, kReport, kHelp, kVersion };

struct CommandLine {
  ProgramMode mode = ProgramMode::kScreen;
  bool complete = false;
  std::optional<std::string> directory;
  std::optional<std::string> printer_file;
};

struct ParsedCommandLine {
  std::optional<CommandLine> command_line;  // empty when the arguments are not understood
  std::string error;                        // what was wrong with them
};

ParsedCommandLine ParseCommandLine(const std::vector<std::string_view>& arguments);

std::string UsageText();
std::string VersionText();

}  // namespace kaldrex
