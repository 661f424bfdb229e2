#pragma once
// The records of the export, one per file, in its two forms. The fields, in
// this order, are the CSV header's and the JSON keys:
//
//   path         the file's path below the exported directory
//   format       the format code of its content (WK1, WQ2, OLE, ...)
//   size         its size in bytes
//   mtime        its modification time, ISO 8601 with the local offset
//   description  its description, UTF-8
//   source       where the description came from: list or worksheet (empty: none)
//   error        why it was not read, empty when it was
//
// Every text field is written in its reversible form (printable_name.h):
// each control byte (C0, DEL, the UTF-8 form of a C1 control) and each byte
// that is not part of valid UTF-8 as \xNN, a backslash as \\, so no control
// byte reaches a terminal and the field's bytes can be had back.
//
// CSV: RFC 4180, a header row, CRLF line ends; a field holding a comma or a
// double quote is put in double quotes, each of its quotes doubled (no
// field holds a line break: those are escaped). JSONL: one JSON object a
// line, line feed ended, size a number and the rest strings.

#include <cstdint>
#include <string>
#include <string_view>

namespace kaldrex {

struct ExportRecord {
  std::string_view Path;
  std::string_view Format;
  std::int64_t Size = 0;
  std::string_view Modified;
  std::string_view Description;
  std::string_view Source;
  std::string_view Error;
};

// The first line of a CSV export.
inline constexpr std::string_view kCsvHeader = "path,format,size,mtime,description,source,error\r\n";

void AppendCsvRecord(std::string& out, const ExportRecord& record);
void AppendJsonlRecord(std::string& out, const ExportRecord& record);

}  // namespace kaldrex
