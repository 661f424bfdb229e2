#pragma once
// The one record walk of every record-stream format, compiled for each
// format's rules (record_rules.h): from the reader's position it skips
// records by their length until the end-of-file record, the first label
// record that counts, or a password record, and reads nothing beyond it.
// Data after the first end-of-file record is never looked at.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "worksheet/byte_reader.h"
#include "worksheet/record_rules.h"
#include "worksheet/worksheet_walk.h"

namespace kaldrex {

enum class WalkEnd {
  kEndOfFile,  // no counting label before the end-of-file record
  kLabel,
  kPassword,  // a password record came first: what follows is scrambled
};

namespace record_walk {

inline constexpr std::uint8_t kBlank = 0x20;
inline constexpr std::uint8_t kNul = 0x00;

template <RecordRules Rules>
bool PrefixCounts(std::uint8_t prefix) {
  if (Rules.NulIsPrefix && prefix == kNul) return true;
  return kLabelPrefixes.find(static_cast<char>(prefix)) != std::string_view::npos;
}

// The text through its NUL, wherever that is.
template <RecordRules Rules>
std::string ReadTextToNul(ByteReader& reader) {
  // Gathered first, so the string is made once at its length.
  char text[Rules.TextBytes];
  std::size_t length = 0;
  std::uint8_t byte = reader.ReadByte();
  while (byte == kBlank) byte = reader.ReadByte();
  while (byte != kNul) {
    if (length < Rules.TextBytes) text[length++] = static_cast<char>(byte);
    byte = reader.ReadByte();
  }
  return std::string(text, length);
}

// The text within the rest bytes of the body left after the head: up to its
// NUL or its length byte's count, and no further than needed.
template <RecordRules Rules>
std::string ReadTextInBody(ByteReader& reader, std::size_t rest) {
  if constexpr (Rules.TextEnd == LabelTextEnd::kLengthByte) {
    const std::size_t count = reader.ReadByte();
    rest = std::min(rest - 1, count);
  }
  char text[Rules.TextBytes];
  std::size_t length = 0;
  bool leading = true;
  while (rest > 0 && length < Rules.TextBytes) {
    const std::uint8_t byte = reader.ReadByte();
    --rest;
    if (byte == kNul) break;
    if (leading && byte == kBlank) continue;
    leading = false;
    text[length++] = static_cast<char>(byte);
  }
  return std::string(text, length);
}

}  // namespace record_walk

// Returns the label's text as stored, leading blanks (0x20) dropped, at most
// TextBytes bytes of the rest (empty unless end is kLabel): returned as the
// value itself, so the catalogue's walk hands it on without a move. Throws
// ByteReadFailure when the bytes run out before the walk is done.
template <RecordRules Rules>
std::string FindFirstLabel(ByteReader& reader, WalkEnd& end) {
  static_assert(Rules.HeadLength > 0 && Rules.TextBytes > 0);
  static_assert(Rules.HasPrefix || Rules.WithinBody, "the catalogue's walk always tests a prefix");
  constexpr std::size_t kLengthBytes = Rules.TextEnd == LabelTextEnd::kLengthByte ? 1 : 0;
  for (;;) {
    const std::uint16_t opcode = reader.ReadWord();
    const std::uint16_t length = reader.ReadWord();
    if (opcode == kOpcodeEndOfFile) {
      end = WalkEnd::kEndOfFile;
      return {};
    }
    if ((opcode & Rules.OpcodeMask) == Rules.LabelOpcode) {
      if constexpr (!Rules.WithinBody) {
        // The head is read whole even when the length claims less.
        reader.Skip(Rules.HeadLength - 1);
        if (record_walk::PrefixCounts<Rules>(reader.ReadByte())) {
          end = WalkEnd::kLabel;
          return record_walk::ReadTextToNul<Rules>(reader);
        }
        if (length > Rules.HeadLength) reader.Skip(length - Rules.HeadLength);
        continue;
      } else if (length >= Rules.HeadLength + kLengthBytes) {
        bool counts = true;
        if constexpr (Rules.HasPrefix) {
          reader.Skip(Rules.HeadLength - 1);
          counts = record_walk::PrefixCounts<Rules>(reader.ReadByte());
        } else {
          reader.Skip(Rules.HeadLength);
        }
        const std::size_t rest = length - Rules.HeadLength;
        if (counts) {
          end = WalkEnd::kLabel;
          return record_walk::ReadTextInBody<Rules>(reader, rest);
        }
        reader.Skip(rest);
        continue;
      }
    }
    if constexpr (Rules.HasPassword) {
      if (opcode == Rules.PasswordOpcode && (Rules.PasswordLength == 0 || length == Rules.PasswordLength)) {
        end = WalkEnd::kPassword;
        return {};
      }
    }
    reader.Skip(length);
  }
}

}  // namespace kaldrex
