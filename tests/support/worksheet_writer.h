#pragma once
// Builds worksheet files byte by byte: well-formed ones for the catalogue, and
// cut or odd ones for the reader's failure paths.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kaldrex::testing {

inline constexpr std::uint16_t kRecordBeginning = 0x00;
inline constexpr std::uint16_t kRecordEnd = 0x01;
inline constexpr std::uint16_t kRecordInteger = 0x0D;
inline constexpr std::uint16_t kRecordNumber = 0x0E;
inline constexpr std::uint16_t kRecordLabel = 0x0F;
inline constexpr std::uint16_t kRecordSheetLabel = 0x16;  // the release-3 formats' label
inline constexpr std::uint8_t kDefaultCellFormat = 0xFF;

class WorksheetBuilder {
 public:
  // The beginning-of-file record with its format version.
  WorksheetBuilder& Beginning(std::uint16_t version = 0x0406);
  // The 26-byte beginning record of the release-3 formats, with the default
  // LMBCS group at body byte 16.
  WorksheetBuilder& LongBeginning(std::uint16_t version, std::uint8_t group = 1);
  // Any record; the length field is the body's size.
  WorksheetBuilder& Record(std::uint16_t opcode, std::string_view body);
  // A header whose length field says length, then body as given (which may be
  // shorter, longer or missing).
  WorksheetBuilder& Header(std::uint16_t opcode, std::uint16_t length);
  // A label cell: format, column, row, prefix, text, NUL.
  WorksheetBuilder& Label(std::string_view text, char prefix = '\'', std::uint16_t column = 0, std::uint16_t row = 0);
  // A label of the release-3 formats: row, sheet, column, prefix, text, NUL.
  WorksheetBuilder& SheetLabel(std::string_view text, char prefix = '\'', std::uint16_t row = 0, std::uint8_t sheet = 0,
                               std::uint8_t column = 0);
  // Integer and floating-point number cells.
  WorksheetBuilder& Integer(std::int16_t value, std::uint16_t column = 0, std::uint16_t row = 0);
  WorksheetBuilder& Number(double value, std::uint16_t column = 0, std::uint16_t row = 0);
  // The end-of-file record.
  WorksheetBuilder& End();
  WorksheetBuilder& Raw(std::string_view bytes);
  WorksheetBuilder& Word(std::uint16_t value);

  const std::string& Bytes() const { return Bytes_; }

 private:
  std::string Bytes_;
};

// The bytes of a cell head: format, column, row.
std::string CellHead(std::uint16_t column, std::uint16_t row, std::uint8_t format = kDefaultCellFormat);

// A small well-formed worksheet: beginning, a few set-up records and numbers,
// one left-aligned label, more numbers, end.
std::string TypicalWorksheet(std::string_view label);

// Writes bytes to path, replacing any file there; throws std::runtime_error on failure.
void WriteWorksheetFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace kaldrex::testing
