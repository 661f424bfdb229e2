/*
 * Pins down how SplitListLines turns raw list file bytes into lines: what ends a line, where the
 * data stops, how much of a line is kept and in which character set it comes out. Whole vectors
 * are compared, so a lost or extra empty line fails too.
 */
#include "catalogue/list_file_lines.h"
#include "support/plain_list_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kaldrex {
namespace {

using Lines = std::vector<std::string>;

struct SplitCase {
  const char* Label;
  std::string Bytes;
  Lines Expected;
};

// An end closes its line and opens no new one: "\r\n" alone is one empty line, and "a\r\n\r\n\nb"
// has three ends, so two empty lines.
TEST(SplitListLines, LineEndsAndEndOfFileMark) {
  const std::vector<SplitCase> cases = {
      {"empty", "", {}},
      {"no line end", "a", {"a"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"LF only", "a\nb\n", {"a", "b"}},
      {"CR only", "a\rb\r", {"a", "b"}},
      {"empty lines", "a\r\n\r\n\nb", {"a", "", "", "b"}},
      {"LF then CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"CR CR", "a\r\rb", {"a", "", "b"}},
      {"lone line end", "\r\n", {""}},
      {"Ctrl-Z ends the data", "a\r\nb\x1A\r\nc\r\n", {"a", "b"}},
      {"Ctrl-Z first",
       "\x1A"
       "a\r\n",
       {}},
      {"bytes above 0x7F and NUL kept", std::string("\xB3\0x", 3) + "\r\n", {std::string("\xB3\0x", 3)}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(SplitListLines(c.Bytes), c.Expected) << c.Label;
}

TEST(SplitListLines, KeepsTheFirstCharactersOfLongLines) {
  // Of these 84 characters the last four are dropped, not carried over into a line of their own.
  const std::string long_line = std::string(80, 'x') + "TAIL";
  EXPECT_EQ(SplitListLines(long_line + "\r\nnext\r\n"), (Lines{std::string(80, 'x'), "next"}));
  EXPECT_EQ(SplitListLines(std::string(80, 'y')), (Lines{std::string(80, 'y')}));
  EXPECT_EQ(SplitListLines("abcdefgh\nij", 3), (Lines{"abc", "ij"}));
}

TEST(SplitListLines, Utf8LinesAreReadAsUtf8AndCountedInCharacters) {
  const std::string edited = "f\xC3\xBCr " + std::string(80, 'x');  // "für" and more, from a UTF-8 editor
  // Four characters of text leave room for 76 of the 80; counting bytes, with two for the ü, would
  // leave 75.
  EXPECT_EQ(SplitListLines(edited + "\r\n"), (Lines{"f\x81r " + std::string(76, 'x')}));
  // A CP437 line stays as it is, and so does one with a byte that is not UTF-8.
  EXPECT_EQ(SplitListLines("\xC9\xCD\xBB f\x81r\r\n"), (Lines{"\xC9\xCD\xBB f\x81r"}));
  EXPECT_EQ(SplitListLines("f\xC3\xBCr \x81\r\n"), (Lines{"f\xC3\xBCr \x81"}));
  // Line by line: a UTF-8 line beside a CP437 one.
  EXPECT_EQ(SplitListLines("\xC3\x9C\n\x9A\n"), (Lines{"\x9A", "\x9A"}));
}

}  // namespace
}  // namespace kaldrex
