#pragma once
// List files for browse and report tests: generated 78-column catalogue lines
// followed by the directory line and the date line, CR LF line ends.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kaldrex::testing {

inline constexpr std::string_view kFixtureDir = "/home/kal/sheets";
inline constexpr std::string_view kFixtureDate = "03-05-91";

// Catalogue line number: name "WS" and the number in four digits, a
// description naming the number, the fixture date, and size bytes.
std::string GeneratedListLine(int number, std::int64_t size = 2048);

// The number a generated line (or a row showing one from column 1) carries; -1 if none.
int GeneratedLineNumber(std::string_view text);

// The lines, then dir and date, each ended by CR LF.
std::string ListFileBytes(const std::vector<std::string>& lines, std::string_view dir = kFixtureDir,
                          std::string_view date = kFixtureDate);

// count generated lines 1..count with their trailer lines.
std::string GeneratedListFile(int count, std::int64_t size = 2048);

}  // namespace kaldrex::testing
