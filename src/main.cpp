// kaldrex: the command line. Picks the mode, enters the directory, opens the
// printer channel and the terminal, and turns the run's outcome into an exit status.

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/batch_mode.h"
#include "app/command_line.h"
#include "app/export_mode.h"
#include "app/program_run.h"
#include "app/progress_pace.h"
#include "app/recursive_update.h"
#include "platform/descriptor_terminal.h"
#include "platform/exit_status.h"
#include "platform/file_printer.h"
#include "platform/interrupt_watch.h"
#include "platform/locale_utf8.h"
#include "platform/posix_directory_service.h"
#include "platform/posix_directory_tree.h"
#include "platform/posix_file_service.h"
#include "platform/runtime_error.h"
#include "platform/spooler_printer.h"
#include "platform/system_date_service.h"
#include "platform/thread_count.h"
#include "platform/write_all.h"
#include "terminal/terminal_backend.h"
#include "text/printable_name.h"

namespace {

using namespace kaldrex;

int Complain(std::string_view message, int status) {
  std::cerr << "kaldrex: " << message << "\n";
  return status;
}

int UsageError(std::string_view problem) {
  std::cerr << "kaldrex: " << problem << "\nTry 'kaldrex --help'.\n";
  return kExitUsage;
}

// What a mode printed, written to standard output; a failed write turns
// the mode's status into a failure.
int PrintAndReturn(std::string_view text, int status) {
  if (const std::error_code error = WriteAll(STDOUT_FILENO, text)) return ReportOutputFailure(error, std::cerr);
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
  TerminalOpening opening = TerminalBackend::Open();
  if (!opening.Backend) return Complain(opening.Error, kExitTrouble);
  TerminalBackend& terminal = *opening.Backend;

  Services services{services_without_printer.Files, services_without_printer.Directories,
                    services_without_printer.Dates, *printer.Channel};
  auto screen = std::make_unique<Screen>(terminal);
  try {
    const int status = RunProgram(*screen, services, state);
    terminal.Restore();
    return status;
  } catch (const RuntimeError& failure) {
    screen->Console.Present();  // the screen as the run left it stays above the report
    return ReportRuntimeError(failure, &terminal);
  } catch (const ProgramExit& exit) {
    terminal.Restore();
    return exit.Status;
  } catch (const std::bad_alloc&) {
    // The run-time error path: the last screen stays, the report goes below it.
    return ReportRuntimeError({kErrorHeapOverflow, kSiteRunAllocation, "Out of memory", {}, {}}, &terminal);
  } catch (const std::exception& failure) {
    // Nothing else is expected here; still give the terminal back first.
    terminal.Restore();
    return Complain("internal error: " + PrintableName(failure.what()), kExitInternal);
  } catch (...) {
    terminal.Restore();
    return Complain("internal error: an unexpected exception", kExitInternal);
  }
}

int Run(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const ParsedCommandLine parsed = ParseCommandLine(arguments);
  if (!parsed.Parsed) return UsageError(parsed.Error);
  const CommandLine& line = *parsed.Parsed;
  if (line.Mode == ProgramMode::kHelp) return PrintAndReturn(UsageText(), 0);
  if (line.Mode == ProgramMode::kVersion) return PrintAndReturn(VersionText(), 0);

  const unsigned threads = ThreadCountFromEnvironment();
  PosixFileService files(PosixFileService::Temporaries::kUnnamedWhereSupported, ReadsFromEnvironment());
  PosixDirectoryService directories(threads);
  SystemDateService dates;
  NoPrinter no_printer;
  Services services{files, directories, dates, no_printer};

  auto state = std::make_unique<RunState>();
  state->Threads = threads;
  const CurrentPath start = directories.CurrentDirectory();
  // Without a directory named, the current one is what gets catalogued.
  if (start.Error && !line.Directory)
    return Complain("cannot read the current directory: " + start.Error.message(), kExitUsage);
  state->StartDir = start.Path;
  state->NamedDir = line.Directory.value_or(start.Path);
  if (line.Directory) {
    // A directory that cannot be entered ends the run here: going on in the
    // start-up directory would catalogue (and write into) a place nobody named.
    if (const std::error_code error = directories.ChangeDirectory(*line.Directory))
      return Complain("cannot enter directory " + PrintableName(*line.Directory) + ": " + error.message(), kExitUsage);
    // Entered, but gone already: nothing there to catalogue, nowhere to write.
    if (const CurrentPath entered = directories.CurrentDirectory(); entered.Error)
      return Complain("cannot read directory " + PrintableName(*line.Directory) + ": " + entered.Error.message(),
                      kExitUsage);
  }

  // The batch modes print into memory first, so that one checked write puts it out.
  std::ostringstream out;
  const DescriptorTerminal out_terminal(STDOUT_FILENO);
  const DescriptorTerminal err_terminal(STDERR_FILENO);
  switch (line.Mode) {
    case ProgramMode::kUpdate:
      try {
        // A long update shows how it goes, on a terminal only: a log or a
        // pipe gets nothing but the summary.
        std::optional<ProgressLine> progress;
        if (err_terminal.IsTerminal()) progress.emplace(std::cerr, err_terminal, SteadyClock());
        const BatchOutput output{out, std::cerr, out_terminal.IsTerminal(), progress ? &*progress : nullptr};
        int status = 0;
        {
          // Ctrl-C stops the update where it looks next, not in the middle of a step.
          const InterruptWatch interrupts(state->Cancel);
          if (line.Recursive) {
            PosixDirectoryTree tree(files);
            status = RunRecursiveUpdate(tree, dates, *state, line.Complete, output);
          } else {
            status = RunBatchUpdate(services, *state, line.Complete, output);
          }
        }
        if (state->Cancel.Requested()) {
          // Then ends the run as Ctrl-C always ended a batch run: the shell sees SIGINT.
          EndAsInterrupted();
          return kExitStatusBreak;
        }
        return PrintAndReturn(out.str(), status);
      } catch (const RuntimeError& failure) {
        return ReportRuntimeError(failure, nullptr);
      } catch (const std::bad_alloc&) {
        return Complain("out of memory", kExitTrouble);
      }
    case ProgramMode::kReport:
      try {
        // Printer bytes for a file or a pipe; a terminal is shown the characters.
        ReportForm form = ReportForm::kPrinterBytes;
        if (out_terminal.IsTerminal()) form = LocaleIsUtf8() ? ReportForm::kScreenUtf8 : ReportForm::kScreenAscii;
        if (line.Recursive) {
          PosixDirectoryTree tree(files);
          return RunRecursiveReport(tree, state->NamedDir, form, STDOUT_FILENO, std::cerr);
        }
        return RunBatchReport(files, directories, state->NamedDir, form, STDOUT_FILENO, std::cerr);
      } catch (const std::bad_alloc&) {
        return Complain("out of memory", kExitTrouble);
      }
    case ProgramMode::kExport:
      try {
        PosixDirectoryTree tree(files);
        return RunExport(tree, state->NamedDir, line.Export, line.Recursive, threads, STDOUT_FILENO, std::cerr);
      } catch (const std::bad_alloc&) {
        return Complain("out of memory", kExitTrouble);
      }
    default:
      return RunFullScreen(line, services, *state);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) then makes a write fail with EFBIG, reported
  // like any other failed write, instead of killing the program.
  ::signal(SIGXFSZ, SIG_IGN);
  try {
    return Run(argc, argv);
  } catch (const std::exception& failure) {
    return Complain("internal error: " + PrintableName(failure.what()), kExitInternal);
  } catch (...) {
    return Complain("internal error: an unexpected exception", kExitInternal);
  }
}
