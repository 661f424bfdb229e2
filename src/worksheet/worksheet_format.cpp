/*
 * Classifies a file by the three words of its first record and turns the result into a code for
 * listings. The functions share no state, so they can be called in any order. The record decides
 * the format, and the name is consulted for a single version word, so a misnamed file is still
 * classed by its content. The extension check looks at the name alone: a name can pass it while
 * its file comes out as kUnknown.
 */
#include "worksheet/worksheet_format.h"

#include <array>
#include <utility>

#include "text/ascii.h"

namespace kaldrex {

namespace {

constexpr std::uint16_t kOpcodeBeginning = 0x0000;
constexpr std::uint16_t kOpcodeWorksBeginning = 0x00FF;
// The beginning record's body length in the release-3 formats (and their
// companions); the older formats' is 2.
constexpr std::uint16_t kLongBeginningLength = 0x1A;
constexpr std::uint16_t kShortBeginningLength = 2;

// Whether name ends in extension (".XYZ", upper case), in any letter case.
bool EndsWithExtension(std::string_view name, std::string_view extension) {
  // Rejects a bare ".WK1" (4 <= 4) and keeps the subtraction below from wrapping on shorter names.
  if (name.size() <= extension.size()) return false;
  const std::string_view tail = name.substr(name.size() - extension.size());
  for (std::size_t i = 0; i < extension.size(); ++i) {
    if (AsciiUpperCase(tail[i]) != extension[i]) return false;
  }
  return true;
}

}  // namespace

std::string_view FormatCode(WorksheetFormat format) {
  switch (format) {
    case WorksheetFormat::kWks:
      return "WKS";
    case WorksheetFormat::kWrk:
      return "WRK";
    case WorksheetFormat::kWk1:
      return "WK1";
    case WorksheetFormat::kWr1:
      return "WR1";
    case WorksheetFormat::kWq1:
      return "WQ1";
    case WorksheetFormat::kWq2:
      return "WQ2";
    case WorksheetFormat::kWb1:
      return "WB1";
    case WorksheetFormat::kWb2:
      return "WB2";
    case WorksheetFormat::kWk3:
      return "WK3";
    case WorksheetFormat::kWk4:
      return "WK4";
    case WorksheetFormat::k123:
      return "123";
    case WorksheetFormat::kWorks:
      return "WORKS";
    case WorksheetFormat::kOle:
      return "OLE";
    case WorksheetFormat::kFm3:
      return "FM3";
    case WorksheetFormat::kUnknown:
      break;
  }
  return "UNKNOWN";
}

bool HasFamilyExtension(std::string_view file_name) {
  // The count must match the list: a spare slot would be an empty view, which matches every
  // non-empty name.
  static constexpr std::array<std::string_view, 14> kExtensions{
      ".WKS", ".WK1", ".WK3", ".WK4", ".123", ".WQ1", ".WQ2", ".WB1", ".WB2", ".WRK", ".WR1", ".FM3", ".WB3", ".QPW",
  };
  for (const std::string_view extension : kExtensions) {
    if (EndsWithExtension(file_name, extension)) return true;
  }
  return false;
}

WorksheetFormat FormatOfFirstRecord(const FirstRecord& record, std::string_view file_name) {
  // Must precede the opcode checks, which would turn 0xCFD0 into kUnknown.
  if (record.Opcode == kOleOpcode && record.Length == kOleLength) return WorksheetFormat::kOle;
  if (record.Length < kShortBeginningLength) return WorksheetFormat::kUnknown;
  if (record.Opcode == kOpcodeWorksBeginning) {
    return record.Version == 0x0404 ? WorksheetFormat::kWorks : WorksheetFormat::kUnknown;
  }
  if (record.Opcode != kOpcodeBeginning) return WorksheetFormat::kUnknown;
  // The length has to pick the table, since version 0x1002 is in both: length 26 gives WK4, while
  // any other length from 2 up gives WB2.
  if (record.Length == kLongBeginningLength) {
    switch (record.Version) {
      case 0x1000:
        return WorksheetFormat::kWk3;
      case 0x1002:
        return WorksheetFormat::kWk4;
      case 0x1003:
      case 0x1005:
        return WorksheetFormat::k123;
      case 0x8001:
      case 0x8007:
        return WorksheetFormat::kFm3;
      default:
        return WorksheetFormat::kUnknown;
    }
  }
  switch (record.Version) {
    case 0x0404:
      return WorksheetFormat::kWks;
    case 0x0405:
      return WorksheetFormat::kWrk;
    case 0x0406:
      // "A.wr1" gives WR1; "A.WK1", "WR1" or an empty name gives WK1.
      return EndsWithExtension(file_name, ".WR1") ? WorksheetFormat::kWr1 : WorksheetFormat::kWk1;
    case 0x5120:
      return WorksheetFormat::kWq1;
    case 0x5121:
      return WorksheetFormat::kWq2;
    case 0x1001:
      return WorksheetFormat::kWb1;
    case 0x1002:
      return WorksheetFormat::kWb2;
    default:
      return WorksheetFormat::kUnknown;
  }
}

}  // namespace kaldrex
