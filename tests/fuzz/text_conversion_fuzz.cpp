// UTF-8 and CP437 on any bytes, against a decoder that takes a sequence as
// valid exactly when some character's shortest UTF-8 form spells it: each
// character, and each byte that starts no valid sequence, gives one CP437 byte,
// the character's own code or the replacement; CP437 text shown as UTF-8 and
// converted back is the text it was (0x00 coming back as a blank); a bounded
// conversion gives the start of the whole one.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "text/cp437.h"
#include "text/utf8_cp437.h"

namespace kaldrex::fuzz {
namespace {

std::string EncodeUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The sequence at the start of text: the one of 1 to 4 bytes that some
// character, not a surrogate and at most U+10FFFF, is written as.
Utf8Sequence ModelDecode(std::string_view text) {
  const auto lead = static_cast<std::uint8_t>(text[0]);
  for (std::size_t length = 1; length <= 4 && length <= text.size(); ++length) {
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<std::uint8_t>(text[i]) & 0x3F);
    const bool character = c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    if (character && EncodeUtf8(c) == text.substr(0, length)) return {c, length};
  }
  return {};
}

struct ModelConversion {
  std::string Cp437;
  bool AllValid = true;      // every byte is part of a valid sequence
  bool BeyondAscii = false;  // some sequence is a character beyond ASCII
};

ModelConversion ModelToCp437(std::string_view utf8) {
  ModelConversion result;
  std::string& out = result.Cp437;
  while (!utf8.empty()) {
    const Utf8Sequence model = ModelDecode(utf8);
    const Utf8Sequence decoded = DecodeUtf8(utf8);
    Check(decoded.Length == model.Length && (model.Length == 0 || decoded.CodePoint == model.CodePoint),
          "a sequence is valid exactly when it is a character's shortest form");
    if (model.Length == 0) {
      result.AllValid = false;
      out += kCp437Replacement;
      utf8.remove_prefix(1);
      continue;
    }
    if (model.CodePoint < 0x80) {
      out += static_cast<char>(model.CodePoint);
    } else {
      result.BeyondAscii = true;
      const std::optional<std::uint8_t> code = UnicodeToCp437(model.CodePoint);
      if (code) Check(Cp437ToUnicode(*code) == model.CodePoint, "a character becomes the code that shows it");
      out += code ? static_cast<char>(*code) : kCp437Replacement;
    }
    utf8.remove_prefix(model.Length);
  }
  return result;
}

}  // namespace
}  // namespace kaldrex::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kaldrex;
  using namespace kaldrex::fuzz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const ModelConversion model = ModelToCp437(bytes);
  const std::string converted = Utf8ToCp437(bytes);
  Check(converted == model.Cp437, "each character or stray byte gives one byte: its code or the replacement");
  Check(IsNonAsciiUtf8(bytes) == (model.AllValid && model.BeyondAscii), "UTF-8 text is told from CP437 bytes");

  const std::size_t limit = size % 7;
  std::string bounded(size, '\0');
  bounded.resize(Utf8ToCp437(bytes, bounded.data(), limit));
  Check(bounded == converted.substr(0, limit), "a bounded conversion is the start of the whole one");

  std::string expected_back(bytes);
  std::replace(expected_back.begin(), expected_back.end(), '\0', ' ');
  const std::string shown = Cp437ToUtf8(bytes);
  Check(Utf8ToCp437(shown) == expected_back, "CP437 shown as UTF-8 converts back to itself");
  Check(IsNonAsciiUtf8(shown) == std::any_of(shown.begin(), shown.end(), [](char c) { return c & 0x80; }),
        "CP437 shown as UTF-8 is valid UTF-8");
  return 0;
}
