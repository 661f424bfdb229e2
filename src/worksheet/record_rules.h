#pragma once
// What sets the record-stream formats of the family apart for a reader of
// their first label (the header of every record is the same: opcode, then
// body length, 16 bits each, low byte first):
//
//   format        label opcode      body before the text           text
//   WKS WRK WR1   0x0F              format, column, row, prefix    to a NUL
//   WK1           0x0F              format, column, row, prefix    to a NUL (the catalogue's walk)
//   WQ1           0x0F              format, column, row, prefix    a length byte, then that many bytes
//   WQ2           0x0F              column, sheet, row, style, prefix  a length byte, then the bytes
//   WB1 WB2       0x0F (bit 15 set or clear)  column, sheet, row, format, prefix (0x00 counts)  to a NUL
//   WK3 WK4 123   0x16              row, sheet, column, prefix     to a NUL, in LMBCS
//   WORKS         0x0F              column, row, style (no prefix) to a NUL
//
// and the record that marks a sheet kept under a password, whose later
// bodies are scrambled: 0x4B in WK1, 0x37 in WRK and WR1, 0x02 with a
// 16-byte body in WK3, WK4 and 123.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "worksheet/worksheet_format.h"
#include "worksheet/worksheet_walk.h"

namespace kaldrex {

enum class LabelTextEnd {
  kNul,         // the text ends at a NUL byte
  kLengthByte,  // a byte before the text gives its length; no NUL follows
};

// The character set of a format's label text.
enum class LabelCharacters {
  kCp437,        // the PC's own: the DOS formats store none
  kWindows1252,  // the Windows formats
  kLmbcs,        // the release-3 formats: LMBCS, its default group in the beginning record
};

// The rules of one format for the record walk of record_walk.h. A structural
// type, so that each format's walk is compiled for its own rules.
struct RecordRules {
  std::uint16_t LabelOpcode = kOpcodeLabel;
  std::uint16_t OpcodeMask = 0xFFFF;  // the bits of an opcode that name the record
  // Body bytes before the text (or its length byte), the prefix the last of
  // them when HasPrefix.
  std::uint16_t HeadLength = kLabelHeadLength;
  bool HasPrefix = true;     // false: every label record counts
  bool NulIsPrefix = false;  // a 0x00 prefix counts too
  LabelTextEnd TextEnd = LabelTextEnd::kNul;
  // False for the catalogue's walk only: the head is read whole whatever the
  // body length says, and the text runs to its NUL even past the body's end.
  // True: a record too short for the head is passed over, and the text ends
  // at the body's end at the latest.
  bool WithinBody = true;
  bool HasPassword = false;
  std::uint16_t PasswordOpcode = 0;
  std::uint16_t PasswordLength = 0;  // 0: a body of any length
  // The most bytes of text kept: enough for kDescriptionLength characters.
  std::size_t TextBytes = kDescriptionLength;
  LabelCharacters Characters = LabelCharacters::kCp437;
};

// The walk the catalogue makes over every .WK1 file, as it is specified.
inline constexpr RecordRules kCatalogueWalkRules{.WithinBody = false};

// An LMBCS character takes at most three bytes.
inline constexpr std::size_t kLmbcsLongestSequence = 3;

// The rules of a record-stream format; nothing for OLE, FM3 and kUnknown.
constexpr std::optional<RecordRules> RulesOf(WorksheetFormat format) {
  switch (format) {
    case WorksheetFormat::kWk1:
      return RecordRules{.WithinBody = false, .HasPassword = true, .PasswordOpcode = 0x4B};
    case WorksheetFormat::kWks:
      return RecordRules{};
    case WorksheetFormat::kWrk:
    case WorksheetFormat::kWr1:
      return RecordRules{.HasPassword = true, .PasswordOpcode = 0x37};
    case WorksheetFormat::kWq1:
      return RecordRules{.TextEnd = LabelTextEnd::kLengthByte};
    case WorksheetFormat::kWq2:
      return RecordRules{.HeadLength = 7, .TextEnd = LabelTextEnd::kLengthByte};
    case WorksheetFormat::kWb1:
    case WorksheetFormat::kWb2:
      return RecordRules{
          .OpcodeMask = 0x7FFF, .HeadLength = 7, .NulIsPrefix = true, .Characters = LabelCharacters::kWindows1252};
    case WorksheetFormat::kWk3:
    case WorksheetFormat::kWk4:
    case WorksheetFormat::k123:
      return RecordRules{.LabelOpcode = 0x16,
                         .HeadLength = 5,
                         .HasPassword = true,
                         .PasswordOpcode = 0x02,
                         .PasswordLength = 16,
                         .TextBytes = kDescriptionLength * kLmbcsLongestSequence,
                         .Characters = LabelCharacters::kLmbcs};
    case WorksheetFormat::kWorks:
      return RecordRules{.HasPrefix = false, .Characters = LabelCharacters::kWindows1252};
    case WorksheetFormat::kOle:
    case WorksheetFormat::kFm3:
    case WorksheetFormat::kUnknown:
      break;
  }
  return std::nullopt;
}

}  // namespace kaldrex
