// The command line parser on any arguments (the input split at NULs): it
// never fails but with a reason, and the reason, which the program writes
// to the terminal, holds no control character whatever bytes it quotes; a
// directory or printer file it takes is one of the words given; and a parse
// leaves nothing behind (getopt keeps its state between calls), so the same
// words parse the same way twice.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "fuzz_check.h"
#include "terminal_text_check.h"

namespace {

// More words than any command line here needs; beyond them it is only slower.
constexpr std::size_t kMostWords = 64;

bool SameParse(const kaldrex::ParsedCommandLine& a, const kaldrex::ParsedCommandLine& b) {
  if (a.Error != b.Error || a.Parsed.has_value() != b.Parsed.has_value()) return false;
  if (!a.Parsed) return true;
  return a.Parsed->Mode == b.Parsed->Mode && a.Parsed->Complete == b.Parsed->Complete &&
         a.Parsed->Directory == b.Parsed->Directory && a.Parsed->PrinterFile == b.Parsed->PrinterFile;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kaldrex;
  using namespace kaldrex::fuzz;
  std::vector<std::string_view> words;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty() && words.size() < kMostWords) {
    const std::size_t end = std::min(rest.find('\0'), rest.size());
    words.push_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }

  const ParsedCommandLine parsed = ParseCommandLine(words);
  Check(SameParse(parsed, ParseCommandLine(words)), "the same words parse the same way twice");
  if (!parsed.Parsed) {
    Check(!parsed.Error.empty(), "a refusal says why");
    Check(FitForTerminal(parsed.Error, false), "the reason holds no control character");
    return 0;
  }
  Check(parsed.Error.empty(), "a parse that succeeds has nothing to complain of");
  const CommandLine& line = *parsed.Parsed;
  const auto given = [&](std::string_view word) { return std::find(words.begin(), words.end(), word) != words.end(); };
  if (line.Directory) Check(given(*line.Directory), "the directory is one of the words");
  if (line.PrinterFile) {
    Check(!line.PrinterFile->empty(), "a printer file has a name");
    const bool as_word = given(*line.PrinterFile);
    const bool after_equals = std::any_of(words.begin(), words.end(), [&](std::string_view word) {
      return word.starts_with("--") && word.ends_with("=" + *line.PrinterFile);
    });
    Check(as_word || after_equals, "the printer file is one of the words or follows an =");
  }
  if (line.Complete)
    Check(line.Mode != ProgramMode::kScreen && line.Mode != ProgramMode::kReport, "--complete goes with --update");
  return 0;
}
