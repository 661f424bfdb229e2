/*
 * Strict readers that turn exported text back into values and give up with nullopt at the first
 * departure from the form, so a caller gets no partial result. ParseCsv walks the text once with a
 * single index that its nested loops share; UndoReversible decodes one field in the same manner,
 * with HexValue for the digits.
 */
#include "support/export_parsing.h"

#include <cstdint>

namespace kaldrex::testing {

namespace {

std::optional<int> HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::vector<std::string>>> ParseCsv(std::string_view text) {
  std::vector<std::vector<std::string>> records;
  std::size_t at = 0;
  while (at < text.size()) {
    // Text with no characters gives no records, while a lone CR LF gives one record holding one
    // empty field.
    std::vector<std::string>& record = records.emplace_back();
    for (;;) {
      std::string& field = record.emplace_back();
      if (at < text.size() && text[at] == '"') {
        for (++at;; ++at) {
          if (at >= text.size()) return std::nullopt;  // never closed
          if (text[at] != '"') {
            field += text[at];
            continue;
          }
          if (at + 1 < text.size() && text[at + 1] == '"') {
            field += '"';
            ++at;
            continue;
          }
          ++at;  // the closing quote
          break;
        }
      } else {
        while (at < text.size() && text[at] != ',' && text[at] != '\r' && text[at] != '\n') {
          if (text[at] == '"') return std::nullopt;
          field += text[at++];
        }
      }
      if (at < text.size() && text[at] == ',') {
        ++at;
        continue;
      }
      // At the very end of the text substr gives an empty view instead of throwing, and that fails
      // this test.
      if (text.substr(at, 2) != "\r\n") return std::nullopt;
      at += 2;
      break;
    }
  }
  return records;
}

std::optional<std::string> UndoReversible(std::string_view field) {
  std::string bytes;
  for (std::size_t at = 0; at < field.size(); ++at) {
    if (field[at] != '\\') {
      bytes += field[at];
      continue;
    }
    if (field.substr(at, 2) == "\\\\") {
      bytes += '\\';
      ++at;
      continue;
    }
    // Index at + 3 must exist: \x41 has its digits at offsets 2 and 3, giving 4 * 16 + 1 = 65.
    if (at + 3 >= field.size() || field[at + 1] != 'x') return std::nullopt;
    const std::optional<int> high = HexValue(field[at + 2]);
    const std::optional<int> low = HexValue(field[at + 3]);
    if (!high || !low) return std::nullopt;
    bytes += static_cast<char>(static_cast<std::uint8_t>(*high * 16 + *low));
    at += 3;
  }
  return bytes;
}

}  // namespace kaldrex::testing
