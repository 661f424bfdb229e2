/*
 * Turns LMBCS bytes into code points. DecodeOne reads the lead byte to tell how long a character
 * is and what it stands for, and DecodeLmbcs removes that many bytes and asks again. Every path
 * takes at least one byte, so the loop comes to an end.
 */
#include "text/lmbcs.h"

#include "text/code_pages.h"

namespace kaldrex {

namespace {

constexpr std::uint8_t kGroupCp850 = kLmbcsGroupCp850;
constexpr std::uint8_t kControlPrefix = 0x0F;
constexpr std::uint8_t kControlOffset = 0x20;
constexpr std::uint8_t kFirstDoubleByteGroup = 0x10;
constexpr std::uint8_t kLastDoubleByteGroup = 0x13;
constexpr std::uint8_t kUnicodePrefix = 0x14;
constexpr std::uint8_t kFirstSingleByte = 0x20;
constexpr std::uint8_t kFirstHighByte = 0x80;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;

struct Decoded {
  char32_t Character = kReplacementCharacter;
  std::size_t Length = 0;  // bytes taken
};

// The character at the start of bytes (not empty, no NUL first).
Decoded DecodeOne(std::string_view bytes, std::uint8_t group) {
  const auto at = [&bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = at(0);
  if (lead >= kFirstHighByte) return {group == kGroupCp850 ? Cp850ToUnicode(lead) : kReplacementCharacter, 1};
  if (lead >= kFirstSingleByte) return {lead, 1};
  // Leads 0x10 to 0x14 have two bytes after them, the other leads below 0x20 have one.
  const std::size_t length = lead >= kFirstDoubleByteGroup && lead <= kUnicodePrefix ? 3 : 2;
  // A sequence cut short takes all that is left, so it ends the text with a single U+FFFD.
  if (bytes.size() < length) return {kReplacementCharacter, bytes.size()};
  if (lead == kGroupCp850) return {Cp850ToUnicode(at(1)), 2};
  if (lead == kControlPrefix) {
    const std::uint8_t code = at(1);
    const bool control = code >= kControlOffset && code < kControlOffset + kFirstSingleByte;
    return {control ? static_cast<char32_t>(code - kControlOffset) : kReplacementCharacter, 2};
  }
  if (lead == kUnicodePrefix) {
    // 14 20 AC gives 0x20AC, the euro sign.
    const char32_t code = static_cast<char32_t>(at(1) << 8 | at(2));
    // Surrogates are not characters by themselves; a pair of them becomes two U+FFFD.
    return {code >= kFirstSurrogate && code <= kLastSurrogate ? kReplacementCharacter : code, 3};
  }
  if (lead >= kFirstDoubleByteGroup && lead <= kLastDoubleByteGroup) return {kReplacementCharacter, 3};
  return {kReplacementCharacter, 2};
}

}  // namespace

std::u32string DecodeLmbcs(std::string_view bytes, std::uint8_t group, std::size_t max_characters) {
  std::u32string characters;
  // Only a NUL where a character would start ends the text: 14 00 41 is the letter A.
  while (!bytes.empty() && bytes.front() != '\0' && characters.size() < max_characters) {
    const Decoded decoded = DecodeOne(bytes, group);
    characters.push_back(decoded.Character);
    bytes.remove_prefix(decoded.Length);
  }
  return characters;
}

}  // namespace kaldrex
