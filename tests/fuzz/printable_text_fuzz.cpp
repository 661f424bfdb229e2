// What the program writes to a terminal from names and labels, on any bytes.
// The printable form of a name is valid UTF-8 without a control character
// (C0, DEL, C1), leaves text that is so already as it is, and so is its own
// printable form. A report made fit for a terminal holds a glyph for each
// code and a line feed for each CR LF and nothing else: valid UTF-8 without
// a control character but those line feeds, or ASCII from 0x20 to 0x7E.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "terminal_text_check.h"
#include "text/printable_name.h"
#include "text/screen_safe_text.h"

namespace {

std::size_t CountOf(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

std::size_t CodePoints(std::string_view utf8) {
  std::size_t count = 0;
  for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kaldrex;
  using namespace kaldrex::fuzz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::string printable = PrintableName(bytes);
  Check(FitForTerminal(printable, false), "a printable name holds no control character");
  Check(PrintableName(printable) == printable, "a printable name is its own printable form");
  if (FitForTerminal(bytes, false)) Check(printable == bytes, "a name fit for a terminal is left as it is");

  const std::size_t line_ends = CountOf(bytes, "\r\n");
  const std::string utf8 = ScreenSafeText(bytes, true);
  Check(FitForTerminal(utf8, true), "the UTF-8 report holds no control character but line feeds");
  Check(CountOf(utf8, "\n") == line_ends, "a line feed for each CR LF, and only there");
  Check(CodePoints(utf8) == size - line_ends, "a glyph for each code");

  const std::string ascii = ScreenSafeText(bytes, false);
  Check(ascii.size() == size - line_ends, "a character for each code");
  Check(CountOf(ascii, "\n") == line_ends, "a line feed for each CR LF, and only there");
  for (const char c : ascii) Check(c == '\n' || (c >= 0x20 && c < 0x7F), "the ASCII report is printable ASCII");
  return 0;
}
