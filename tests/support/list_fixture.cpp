/*
 * Builds catalogue list text for tests and reads the number back out of a line. GeneratedListFile
 * makes lines numbered from 1 and passes them to ListFileBytes, which ends each with CR LF and
 * adds the directory and the date as the last two lines.
 */
#include "support/list_fixture.h"

#include <charconv>
#include <cstdio>

namespace kaldrex::testing {

std::string GeneratedListLine(int number, std::int64_t size) {
  char line[128];
  std::snprintf(line, sizeof line, "WS%04d   %-50s   %8s%8lld", number,
                ("Generated worksheet " + std::to_string(number)).c_str(), std::string(kFixtureDate).c_str(),
                static_cast<long long>(size));
  return line;
}

int GeneratedLineNumber(std::string_view text) {
  const std::size_t at = text.find("WS");
  if (at == std::string_view::npos || text.size() < at + 6) return -1;
  int number = -1;
  const char* first = text.data() + at + 2;
  // WS0042 gives 42. Four characters are read and no more, so numbers above 9999 do not come back
  // whole: WS12345 gives 1234.
  if (std::from_chars(first, first + 4, number).ptr != first + 4) return -1;
  return number;
}

std::string ListFileBytes(const std::vector<std::string>& lines, std::string_view dir, std::string_view date) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  bytes.append(dir).append("\r\n").append(date).append("\r\n");
  return bytes;
}

std::string GeneratedListFile(int count, std::int64_t size) {
  std::vector<std::string> lines;
  for (int number = 1; number <= count; ++number) lines.push_back(GeneratedListLine(number, size));
  return ListFileBytes(lines);
}

}  // namespace kaldrex::testing
