#include "worksheet/worksheet_walk.h"

namespace kaldrex {

namespace {

constexpr std::uint8_t kBlank = 0x20;
constexpr std::uint8_t kNul = 0x00;

bool IsLabelPrefix(std::uint8_t byte) { return kLabelPrefixes.find(static_cast<char>(byte)) != std::string_view::npos; }

// Reads the text after the prefix, through its closing NUL.
std::string ReadLabelText(ByteReader& reader) {
  // Gathered first, so the string is made once at its length.
  char text[kDescriptionLength];
  std::size_t length = 0;
  std::uint8_t byte = reader.ReadByte();
  while (byte == kBlank) byte = reader.ReadByte();
  while (byte != kNul) {
    if (length < kDescriptionLength) text[length++] = static_cast<char>(byte);
    byte = reader.ReadByte();
  }
  return std::string(text, length);
}

}  // namespace

std::string ReadFirstLabelText(ByteReader& reader) {
  for (;;) {
    const std::uint16_t opcode = reader.ReadWord();
    const std::uint16_t length = reader.ReadWord();
    if (opcode == kOpcodeEndOfFile) return {};
    if (opcode == kOpcodeLabel) {
      // The head is read whole even when the length claims less.
      reader.Skip(kLabelHeadLength - 1);
      if (IsLabelPrefix(reader.ReadByte())) return ReadLabelText(reader);
      if (length > kLabelHeadLength) reader.Skip(length - kLabelHeadLength);
      continue;
    }
    reader.Skip(length);
  }
}

}  // namespace kaldrex
