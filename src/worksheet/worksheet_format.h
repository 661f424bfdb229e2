#pragma once
// The formats of the worksheet family, told apart by a file's first record:
// its opcode, body length and version word (the first six bytes), with the
// file's extension settling the one pair those cannot (WK1 against WR1).
//
//   first bytes              format
//   00 00 02 00 04 04        WKS   (also the DOS Works spreadsheet, same layout)
//   00 00 02 00 05 04        WRK
//   00 00 02 00 06 04        WK1, or WR1 when the name ends in .WR1
//   00 00 02 00 20 51        WQ1
//   00 00 02 00 21 51        WQ2
//   00 00 02 00 01 10        WB1
//   00 00 02 00 02 10        WB2   (the body length, 2 against 26, sets it apart from WK4)
//   00 00 1A 00 00 10        WK3
//   00 00 1A 00 02 10        WK4
//   00 00 1A 00 03 10 / 05 10   123
//   00 00 1A 00 01 80 / 07 80   FM3, a formatting companion, not a worksheet
//   FF 00 02 00 04 04        WORKS (the Windows Works spreadsheet)
//   D0 CF 11 E0              OLE, a compound file, not a record stream
//
// Anything else is kUnknown.

#include <cstdint>
#include <string_view>

namespace kaldrex {

enum class WorksheetFormat {
  kWks,
  kWrk,
  kWk1,
  kWr1,
  kWq1,
  kWq2,
  kWb1,
  kWb2,
  kWk3,
  kWk4,
  k123,
  kWorks,
  kOle,
  kFm3,
  kUnknown,
};

// The format's code for listings: "WKS" "WRK" "WK1" "WR1" "WQ1" "WQ2" "WB1"
// "WB2" "WK3" "WK4" "123" "WORKS" "OLE" "FM3" "UNKNOWN".
std::string_view FormatCode(WorksheetFormat format);

// True when the name ends in one of the family's extensions, in any letter
// case: .WKS .WK1 .WK3 .WK4 .123 .WQ1 .WQ2 .WB1 .WB2 .WRK .WR1, and the
// files that sit beside them and are reported though not read: .FM3 (the
// formatting companion) and .WB3 .QPW (compound files).
bool HasFamilyExtension(std::string_view file_name);

// The header of a file's first record as it was read: the opcode and body
// length, and the version word (the first two body bytes; 0 when the body is
// shorter).
struct FirstRecord {
  std::uint16_t Opcode = 0;
  std::uint16_t Length = 0;
  std::uint16_t Version = 0;
};

// The opcode and length words that the compound file signature D0 CF 11 E0
// reads as: no version word is needed to know it.
inline constexpr std::uint16_t kOleOpcode = 0xCFD0;
inline constexpr std::uint16_t kOleLength = 0xE011;

// The format that a first record marks, file_name settling WK1 against WR1.
WorksheetFormat FormatOfFirstRecord(const FirstRecord& record, std::string_view file_name);

}  // namespace kaldrex
