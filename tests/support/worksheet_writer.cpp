/*
 * Assembles worksheet bytes in memory as a run of records, each a 16-bit opcode, a 16-bit body
 * length and the body. The cell methods build a complete body first and hand it to Record, which
 * measures it and writes the header ahead of it. Header, Raw and Word append straight to the
 * buffer without checking, so a test can make lengths and bodies disagree. Calls return the
 * builder for chaining, and their order is the order in the file.
 */
#include "support/worksheet_writer.h"

#include <bit>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace kaldrex::testing {

namespace {

// Low byte first: 0x0406 is stored as 06 04.
void AppendWord(std::string& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<char>(value & 0xFF));
  bytes.push_back(static_cast<char>(value >> 8));
}

}  // namespace

std::string CellHead(std::uint16_t column, std::uint16_t row, std::uint8_t format) {
  std::string head(1, static_cast<char>(format));
  AppendWord(head, column);
  AppendWord(head, row);
  return head;
}

WorksheetBuilder& WorksheetBuilder::Beginning(std::uint16_t version) {
  std::string body;
  AppendWord(body, version);
  return Record(kRecordBeginning, body);
}

WorksheetBuilder& WorksheetBuilder::LongBeginning(std::uint16_t version, std::uint8_t group) {
  // Bytes that are not set below stay zero; the version fills bytes 0 and 1, low byte first.
  std::string body(26, '\0');
  body[0] = static_cast<char>(version & 0xFF);
  body[1] = static_cast<char>(version >> 8);
  body[16] = static_cast<char>(group);
  return Record(kRecordBeginning, body);
}

WorksheetBuilder& WorksheetBuilder::Record(std::uint16_t opcode, std::string_view body) {
  // The length field has 16 bits: a body of 65536 bytes would be announced as 0 by the cast below.
  if (body.size() > 0xFFFF) throw std::length_error("record body over 65535 bytes");
  Header(opcode, static_cast<std::uint16_t>(body.size()));
  Bytes_.append(body);
  return *this;
}

WorksheetBuilder& WorksheetBuilder::Header(std::uint16_t opcode, std::uint16_t length) {
  AppendWord(Bytes_, opcode);
  AppendWord(Bytes_, length);
  return *this;
}

WorksheetBuilder& WorksheetBuilder::Label(std::string_view text, char prefix, std::uint16_t column, std::uint16_t row) {
  std::string body = CellHead(column, row);
  body.push_back(prefix);
  body.append(text);
  body.push_back('\0');
  return Record(kRecordLabel, body);
}

WorksheetBuilder& WorksheetBuilder::SheetLabel(std::string_view text, char prefix, std::uint16_t row,
                                               std::uint8_t sheet, std::uint8_t column) {
  // CellHead does not fit here: the row comes first, sheet and column take one byte each, and
  // there is no format byte. The text "AB" gives a body of 4 + 1 + 2 + 1 = 8 bytes.
  std::string body;
  AppendWord(body, row);
  body.push_back(static_cast<char>(sheet));
  body.push_back(static_cast<char>(column));
  body.push_back(prefix);
  body.append(text);
  body.push_back('\0');
  return Record(kRecordSheetLabel, body);
}

WorksheetBuilder& WorksheetBuilder::Integer(std::int16_t value, std::uint16_t column, std::uint16_t row) {
  std::string body = CellHead(column, row);
  // The cast keeps the two's complement bits: -2 becomes 0xFFFE, stored as FE FF.
  AppendWord(body, static_cast<std::uint16_t>(value));
  return Record(kRecordInteger, body);
}

WorksheetBuilder& WorksheetBuilder::Number(double value, std::uint16_t column, std::uint16_t row) {
  // The value's bytes are copied as they lie in memory, so the build must stop on a host whose
  // double is not 8 little-endian bytes.
  static_assert(sizeof(double) == 8 && std::endian::native == std::endian::little);
  std::string body = CellHead(column, row);
  char raw[8];
  std::memcpy(raw, &value, sizeof raw);
  body.append(raw, sizeof raw);
  return Record(kRecordNumber, body);
}

WorksheetBuilder& WorksheetBuilder::End() { return Record(kRecordEnd, {}); }

WorksheetBuilder& WorksheetBuilder::Raw(std::string_view bytes) {
  Bytes_.append(bytes);
  return *this;
}

WorksheetBuilder& WorksheetBuilder::Word(std::uint16_t value) {
  AppendWord(Bytes_, value);
  return *this;
}

std::string TypicalWorksheet(std::string_view label) {
  WorksheetBuilder sheet;
  // The record bodies below are given with their lengths because a string made from the bare
  // literal would end at its first NUL.
  sheet.Beginning()
      .Record(0x06, std::string("\x00\x00\x00\x00\x07\x00\x1F\x00", 8))  // active range
      .Record(0x2F, std::string("\x01", 1))                              // calculation count
      .Integer(1991, 0, 0)
      .Number(12.5, 1, 0)
      .Label(label, '\'', 0, 1)
      .Number(-3.25, 1, 1)
      .Integer(7, 2, 1)
      .End();
  return sheet.Bytes();
}

void WriteWorksheetFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing before the check lets an error in writing out the last buffered bytes count as well.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace kaldrex::testing
