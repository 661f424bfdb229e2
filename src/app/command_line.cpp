/*
 * Turns the arguments into a CommandLine or an error message, and supplies the usage and version
 * texts. ParseCommandLine works in two stages: a getopt_long loop notes which options were given,
 * then the checks after it turn down combinations that do not fit and settle on one mode. An error
 * in the loop returns at once, so a bad option is reported even beside --help. getopt_long keeps
 * its state in globals (optind, optarg, optopt), so two parses must not run at the same time.
 */
#include "app/command_line.h"

#include <getopt.h>

#include "platform/version.h"
#include "text/printable_name.h"

namespace kaldrex {

namespace {

ParsedCommandLine Fail(std::string error) { return {std::nullopt, std::move(error)}; }

// Shared by two paths: --export as the last word, which getopt_long reports as a missing argument,
// and --export= with nothing after it, which arrives as an empty form.
constexpr const char* kExportNeedsForm = "--export needs a form: csv or jsonl";

// Starts at 256, above any character value, so that no long-only option can be mistaken for 'h',
// 'V', 'r' or the ':' and '?' that getopt_long returns for errors.
enum LongOnly : int { kPrinterOption = 256, kUpdateOption, kCompleteOption, kReportOption, kExportOption };

// With a null third field getopt_long returns the fourth, the value the switch below tests; --help
// and -h therefore share one case. The entry of zeros ends the table and must stay last.
constexpr option kOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"printer", required_argument, nullptr, kPrinterOption},
    {"update", no_argument, nullptr, kUpdateOption},
    {"complete", no_argument, nullptr, kCompleteOption},
    {"report", no_argument, nullptr, kReportOption},
    {"export", required_argument, nullptr, kExportOption},
    {"recursive", no_argument, nullptr, 'r'},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string_view>& arguments) {
  // getopt_long works on a mutable argv, which it reorders so that options
  // may follow the directory.
  std::vector<std::string> words{"kaldrex"};
  // The word already in front stands for the program name, which getopt_long skips.
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers, and optarg later, point into the strings of words, so words must not grow or
  // change from here on.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // Counts the words without the closing null pointer, as argc does for main.
  const int argc = static_cast<int>(words.size());

  CommandLine line;
  bool update = false, report = false, exported = false, help = false, version = false;
  opterr = 0;  // the messages are made here
  optind = 0;  // 0: a fresh scan, also after an earlier one
  for (;;) {
    // The leading ':' makes a missing argument come back as ':' rather than '?', which gives it a
    // message of its own below.
    const int option = getopt_long(argc, argv.data(), ":hVr", kOptions, nullptr);
    if (option == -1) break;
    switch (option) {
      case 'h':
        help = true;
        break;
      case 'V':
        version = true;
        break;
      case kPrinterOption:
        line.PrinterFile = optarg;
        // An empty name gets this far with --printer= or a quoted empty word, which getopt_long
        // accepts as an argument.
        if (line.PrinterFile->empty()) return Fail("--printer needs a file name");
        break;
      case kUpdateOption:
        update = true;
        break;
      case kCompleteOption:
        line.Complete = true;
        break;
      case kReportOption:
        report = true;
        break;
      case kExportOption: {
        const std::string_view form = optarg;
        if (form == "csv") {
          // A repeated --export is no error: the last form given holds.
          line.Export = ExportForm::kCsv;
        } else if (form == "jsonl") {
          line.Export = ExportForm::kJsonl;
        } else {
          return Fail(form.empty() ? kExportNeedsForm
                                   : "--export takes csv or jsonl, not '" + PrintableName(form) + "'");
        }
        exported = true;
        break;
      }
      case 'r':
        line.Recursive = true;
        break;
      case ':':  // --printer and --export take an argument
        // optopt holds the value of the option that lacks its argument; only two options take one,
        // so anything but --export is --printer.
        return Fail(optopt == kExportOption ? kExportNeedsForm : "--printer needs a file name");
      default: {
        // The words quoted here are the user's, any bytes at all: shown in
        // their printable form, like every name the program writes.
        const std::string word = argv[static_cast<std::size_t>(optind - 1)];
        if (!word.starts_with("--"))
          return Fail("unknown option '-" + PrintableName(std::string(1, static_cast<char>(optopt))) + "'");
        // A known long option without an argument, given one.
        if (optopt != 0) return Fail(PrintableName(word.substr(0, word.find('='))) + " takes no value");
        return Fail("unknown option '" + PrintableName(word) + "'");
      }
    }
  }
  // By now the options have been moved to the front, so what is left from optind on are the plain
  // words, including any that followed "--".
  for (int i = optind; i < argc; ++i) {
    if (line.Directory) return Fail("only one directory can be given");
    line.Directory = std::string(argv[static_cast<std::size_t>(i)]);
  }
  // Help, then version, is settled before the combination checks: --help --update --report shows
  // the help instead of an error.
  if (help) {
    line.Mode = ProgramMode::kHelp;
    return {line, {}};
  }
  if (version) {
    line.Mode = ProgramMode::kVersion;
    return {line, {}};
  }
  if (update && report) return Fail("--update and --report cannot be used together");
  if (exported && (update || report)) return Fail("--export cannot be used with --update or --report");
  if (line.Complete && !update) return Fail("--complete goes with --update");
  if (line.PrinterFile && (update || report || exported))
    return Fail("--printer goes with the full-screen program only");
  if (line.Recursive && !update && !report && !exported)
    return Fail("--recursive goes with --update, --report or --export");
  // The checks above leave at most one of the three flags set, so the order of these tests decides
  // nothing; with none set it is the full-screen program.
  line.Mode = update     ? ProgramMode::kUpdate
              : report   ? ProgramMode::kReport
              : exported ? ProgramMode::kExport
                         : ProgramMode::kScreen;
  return {line, {}};
}

// Kept by hand beside kOptions: an option added there needs its line here as well.
std::string UsageText() {
  return "Usage: kaldrex [--printer FILE] [DIRECTORY]\n"
         "       kaldrex --update [--complete] [--recursive] [DIRECTORY]\n"
         "       kaldrex --report [--recursive] [DIRECTORY]\n"
         "       kaldrex --export csv|jsonl [--recursive] [DIRECTORY]\n"
         "       kaldrex --help | --version\n"
         "\n"
         "Keeps a catalogue of the worksheet files (*.WK1) of DIRECTORY (the current\n"
         "directory when none is given) in its file List123.Txt.\n"
         "\n"
         "      --printer=FILE  append printed reports to FILE rather than print with lp\n"
         "      --update        update the catalogue without a screen (incremental)\n"
         "      --complete      with --update: read every description afresh\n"
         "      --report        write the catalogue's printed report to standard output\n"
         "      --export=FORM   write an inventory of every worksheet of the family\n"
         "                      (csv or jsonl) to standard output; writes no file\n"
         "  -r, --recursive     with --update, --report or --export: DIRECTORY and every\n"
         "                      directory below it\n"
         "  -h, --help          show this text\n"
         "  -V, --version       show the version\n"
         "\n"
         "Keys of the catalogue screen:\n"
         "  Up Down PgUp PgDn Home End  move      /       find\n"
         "  P                           print     V       version\n"
         "  U                           update    q ESC   quit\n"
         "  F1 ?                        help      Ctrl-L  repaint\n"
         "Ctrl-C ends the run at any time; during an update it writes nothing.\n"
         "\n"
         "The full-screen program needs a terminal of at least 80x24.\n"
         "The whole manual: man kaldrex\n";
}

std::string VersionText() { return "kaldrex " + std::string(kVersionNumber) + "\n"; }

}  // namespace kaldrex
