/*
 * Writes one ExportRecord as one line of CSV or JSONL at the end of the caller's string. Each text
 * field goes through ReversibleText first and is then quoted as the format asks, while the size is
 * written as a bare number.
 */
#include "text/export_records.h"

#include "text/printable_name.h"

namespace kaldrex {

namespace {

void AppendCsvField(std::string& out, std::string_view field) {
  // Escaping comes before the test for quotes, so line breaks are already gone and only a comma or
  // a quote can call for quoting.
  const std::string text = ReversibleText(field);
  if (text.find_first_of(",\"") == std::string::npos) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    // The field a "b" is written as "a ""b""".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// The reversible form holds no control character, so a quote and a
// backslash are all that JSON asks to escape.
void AppendJsonString(std::string& out, std::string_view field) {
  out += '"';
  for (const char c : ReversibleText(field)) {
    // A backslash is doubled twice, to four in the file; a JSON parser gives back the two of the
    // reversible form.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

}  // namespace

void AppendCsvRecord(std::string& out, const ExportRecord& record) {
  AppendCsvField(out, record.Path);
  out += ',';
  AppendCsvField(out, record.Format);
  out += ',';
  out += std::to_string(record.Size);
  // The order must stay that of kCsvHeader.
  for (const std::string_view field : {record.Modified, record.Description, record.Source, record.Error}) {
    out += ',';
    AppendCsvField(out, field);
  }
  out += "\r\n";
}

void AppendJsonlRecord(std::string& out, const ExportRecord& record) {
  out += "{\"path\":";
  AppendJsonString(out, record.Path);
  out += ",\"format\":";
  AppendJsonString(out, record.Format);
  out += ",\"size\":";
  out += std::to_string(record.Size);
  out += ",\"mtime\":";
  AppendJsonString(out, record.Modified);
  out += ",\"description\":";
  AppendJsonString(out, record.Description);
  out += ",\"source\":";
  AppendJsonString(out, record.Source);
  out += ",\"error\":";
  AppendJsonString(out, record.Error);
  out += "}\n";
}

}  // namespace kaldrex
