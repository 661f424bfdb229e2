#include "worksheet/label_description.h"

#include "text/code_pages.h"
#include "text/cp437.h"
#include "text/line_safe.h"
#include "text/lmbcs.h"

namespace kaldrex {

namespace {

constexpr char32_t kFirstPrintable = 0x20;
constexpr char32_t kDelete = 0x7F;
constexpr char32_t kFirstC1 = 0x80;
constexpr char32_t kLastC1 = 0x9F;
constexpr char32_t kBlank = U' ';

// A code of a PC character set as the screen shows it.
char32_t ShownPcCode(std::uint8_t code) { return Cp437ToUnicode(LineSafe(code)); }

// A Unicode character as the screen shows it: a control code as the PC
// shows it, a C1 control as one that cannot be told.
char32_t Shown(char32_t character) {
  if (character < kFirstPrintable || character == kDelete) return ShownPcCode(static_cast<std::uint8_t>(character));
  if (character >= kFirstC1 && character <= kLastC1) return kReplacementCharacter;
  return character;
}

std::u32string ShownCharacters(std::string_view text, LabelCharacters characters, std::uint8_t lmbcs_group) {
  std::u32string shown;
  if (characters == LabelCharacters::kLmbcs) {
    shown = DecodeLmbcs(text, lmbcs_group, kDescriptionLength);
    for (char32_t& character : shown) character = Shown(character);
    return shown;
  }
  text = text.substr(0, kDescriptionLength);
  shown.reserve(text.size());
  for (const char byte : text) {
    const auto code = static_cast<std::uint8_t>(byte);
    shown.push_back(characters == LabelCharacters::kCp437 ? ShownPcCode(code) : Shown(Windows1252ToUnicode(code)));
  }
  return shown;
}

}  // namespace

std::string LabelDescription(std::string_view text, LabelCharacters characters, std::uint8_t lmbcs_group) {
  std::u32string shown = ShownCharacters(text, characters, lmbcs_group);
  while (!shown.empty() && shown.back() == kBlank) shown.pop_back();
  std::string utf8;
  utf8.reserve(shown.size());
  for (const char32_t character : shown) AppendUtf8(utf8, character);
  return utf8;
}

}  // namespace kaldrex
