#pragma once
// Reading the export's output back as another program would: CSV by RFC
// 4180 to the letter, and the reversible form of its fields undone.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kaldrex::testing {

// The records of CSV text whose lines end in CR LF, each a list of fields;
// nothing when the text is not RFC 4180 (a quote inside an unquoted field,
// a quoted field not closed or followed by anything but a comma or the line
// end, a bare CR or LF outside quotes, a last line without its CR LF).
std::optional<std::vector<std::vector<std::string>>> ParseCsv(std::string_view text);

// The bytes a reversible field stands for (\xNN the byte NN, \\ a
// backslash); nothing when it holds a backslash that begins neither.
std::optional<std::string> UndoReversible(std::string_view field);

}  // namespace kaldrex::testing
