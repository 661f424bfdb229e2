// kaldrex: the command line. Picks the mode, enters the directory, opens the
// printer channel and the terminal, and turns the run's outcome into an exit status.

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/batch_mode.h"
#include "app/command_line.h"
#include "app/program_run.h"
#include "platform/file_printer.h"
#include "platform/posix_directory_service.h"
#include "platform/posix_file_service.h"
#include "platform/runtime_error.h"
#include "platform/spooler_printer.h"
#include "platform/system_date_service.h"
#include "platform/terminal/terminal_backend.h"
#include "platform/printable_name.h"

namespace {

using namespace kaldrex;

constexpr int kExitInternal = 70;

int Complain(std::string_view message, int status) {
  std::cerr << "kaldrex: " << message << "\n";
  return status;
}

// The printer channel: a file to append to, or the print spooler.
struct PrinterOpening {
  std::unique_ptr<Printer> Channel;  // null when it could not be opened
  std::string Problem;               // why, for the user
};

PrinterOpening OpenPrinter(const CommandLine& line, const std::string& start_dir) {
  if (!line.PrinterFile) return {std::make_unique<SpoolerPrinter>(), {}};
  const std::string path = (std::filesystem::path(start_dir) / *line.PrinterFile).string();
  FilePrinterOpening opening = FilePrinter::Open(path);
  if (opening.Error) return {nullptr, "cannot open " + PrintableName(path) + ": " + opening.Error.message()};
  return {std::move(opening.Printer), {}};
}

int RunFullScreen(const CommandLine& line, Services services_without_printer, RunState& state) {
  PrinterOpening printer = OpenPrinter(line, state.StartDir);
  if (!printer.Channel) return Complain(printer.Problem, kExitTrouble);
  std::string error;
  std::unique_ptr<TerminalBackend> terminal = TerminalBackend::Open(error);
  if (!terminal) return Complain(error, kExitTrouble);

  Services services{services_without_printer.Files, services_without_printer.Directories,
                    services_without_printer.Dates, *printer.Channel};
  auto screen = std::make_unique<Screen>(*terminal);
  try {
    const int status = RunProgram(*screen, services, state);
    terminal->Restore();
    return status;
  } catch (const RuntimeError& failure) {
    screen->Console.Present();  // the screen as the run left it stays above the report
    return ReportRuntimeError(failure, terminal.get());
  } catch (const ProgramExit& exit) {
    terminal->Restore();
    return exit.Status;
  } catch (const std::exception& failure) {
    // Nothing else is expected here; still give the terminal back first.
    terminal->Restore();
    return Complain(PrintableName(failure.what()), kExitInternal);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const ParsedCommandLine parsed = ParseCommandLine(arguments);
  if (!parsed.Parsed) {
    std::cerr << "kaldrex: " << PrintableName(parsed.Error) << "\n" << UsageText();
    return kExitUsage;
  }
  const CommandLine& line = *parsed.Parsed;
  if (line.Mode == ProgramMode::kHelp) return std::cout << UsageText() ? 0 : kExitTrouble;
  if (line.Mode == ProgramMode::kVersion) return std::cout << VersionText() ? 0 : kExitTrouble;

  PosixFileService files;
  PosixDirectoryService directories;
  SystemDateService dates;
  NoPrinter no_printer;
  Services services{files, directories, dates, no_printer};

  auto state = std::make_unique<RunState>();
  const CurrentPath start = directories.CurrentDirectory();
  // Without a directory named, the current one is what gets catalogued.
  if (start.Error && !line.Directory)
    return Complain("cannot read the current directory: " + start.Error.message(), kExitUsage);
  state->StartDir = start.Path;
  if (line.Directory) {
    // A directory that cannot be entered ends the run here: going on in the
    // start-up directory would catalogue (and write into) a place nobody named.
    if (const std::error_code error = directories.ChangeDirectory(*line.Directory))
      return Complain("cannot enter directory " + PrintableName(*line.Directory) + ": " + error.message(), kExitUsage);
  }

  switch (line.Mode) {
    case ProgramMode::kUpdate:
      try {
        return RunBatchUpdate(services, *state, line.Complete, std::cout, std::cerr);
      } catch (const RuntimeError& failure) {
        return ReportRuntimeError(failure, nullptr);
      }
    case ProgramMode::kReport:
      return RunBatchReport(files, directories, std::cout, std::cerr);
    default:
      return RunFullScreen(line, services, *state);
  }
}
