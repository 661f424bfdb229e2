#include <gtest/gtest.h>

#include "app/command_line.h"

namespace kaldrex {
namespace {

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
      {{"--update", "dir"}, ProgramMode::kUpdate, "dir", std::nullopt, false},
      {{"--complete", "--update"}, ProgramMode::kUpdate, std::nullopt, std::nullopt, true},
      {{"--report", "dir"}, ProgramMode::kReport, "dir", std::nullopt, false},
      {{"--", "--odd name"}, ProgramMode::kScreen, "--odd name", std::nullopt, false},
      {{"-"}, ProgramMode::kScreen, "-", std::nullopt, false},
      {{"dir", "--help"}, ProgramMode::kHelp, "dir", std::nullopt, false},
      {{"--version"}, ProgramMode::kVersion, std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    const ParsedCommandLine parsed = ParseCommandLine(c.Arguments);
    ASSERT_TRUE(parsed.Parsed) << parsed.Error;
    EXPECT_EQ(parsed.Parsed->Mode, c.Mode);
    EXPECT_EQ(parsed.Parsed->Directory, c.Directory);
    EXPECT_EQ(parsed.Parsed->PrinterFile, c.Printer);
    EXPECT_EQ(parsed.Parsed->Complete, c.Complete);
  }
}

TEST(CommandLine, RefusesWhatItDoesNotUnderstand) {
  const std::vector<std::vector<std::string_view>> cases = {
      {"--frobnicate"}, {"-x"},           {"--printer"},           {"--printer="},      {"a", "b"},
      {"--complete"},   {"--update", "--report"}, {"--update", "--printer", "f"},
  };
  for (const auto& arguments : cases) {
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    EXPECT_FALSE(parsed.Parsed) << arguments.front();
    EXPECT_FALSE(parsed.Error.empty());
  }
}

}  // namespace
}  // namespace kaldrex
