#include "app/command_line.h"

#include "platform/version.h"

namespace kaldrex {

namespace {
ParsedCommandLine Fail(std::string error) { return {std::nullopt, std::move(error)}; }
}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string_view>& arguments) {
  CommandLine line;
  bool update = false, report = false, help = false, version = false, options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!options_ended && argument == "--") {
      options_ended = true;
    } else if (!options_ended && argument == "--help") {
      help = true;
    } else if (!options_ended && argument == "--version") {
      version = true;
    } else if (!options_ended && argument == "--update") {
      update = true;
    } else if (!options_ended && argument == "--complete") {
      line.Complete = true;
    } else if (!options_ended && argument == "--report") {
      report = true;
    } else if (!options_ended && (argument == "--printer" || argument.starts_with("--printer="))) {
      if (argument == "--printer") {
        if (i + 1 == arguments.size()) return Fail("--printer needs a file name");
        line.PrinterFile = std::string(arguments[++i]);
      } else {
        line.PrinterFile = std::string(argument.substr(10));
      }
      if (line.PrinterFile->empty()) return Fail("--printer needs a file name");
    } else if (!options_ended && argument.size() > 1 && argument.front() == '-') {
      return Fail("unknown option " + std::string(argument));
    } else if (line.Directory) {
      return Fail("only one directory can be given");
    } else {
      line.Directory = std::string(argument);
    }
  }
  if (help) {
    line.Mode = ProgramMode::kHelp;
    return {line, {}};
  }
  if (version) {
    line.Mode = ProgramMode::kVersion;
    return {line, {}};
  }
  if (update && report) return Fail("--update and --report cannot be used together");
  if (line.Complete && !update) return Fail("--complete goes with --update");
  if (line.PrinterFile && (update || report)) return Fail("--printer goes with the full-screen program only");
  line.Mode = update ? ProgramMode::kUpdate : report ? ProgramMode::kReport : ProgramMode::kScreen;
  return {line, {}};
}

std::string UsageText() {
  return "Usage: kaldrex [--printer FILE] [DIRECTORY]\n"
         "       kaldrex --update [--complete] [DIRECTORY]\n"
         "       kaldrex --report [DIRECTORY]\n"
         "       kaldrex --help | --version\n"
         "\n"
         "Keeps a catalogue of the worksheet files (*.WK1) of DIRECTORY (the current\n"
         "directory when none is given) in its file List123.Txt.\n"
         "\n"
         "  --printer FILE  append printed reports to FILE instead of sending them to lp\n"
         "  --update        update the catalogue without a screen (incremental)\n"
         "  --complete      with --update: read every description afresh\n"
         "  --report        write the printed report of the catalogue to standard output\n"
         "  --help          show this text\n"
         "  --version       show the version\n";
}

std::string VersionText() { return "KALDREX Version Number " + std::string(kVersionNumber) + "\n"; }

}  // namespace kaldrex
