// The export's records on any fields: a CSV record read back by RFC 4180 and
// a JSONL record read back by a JSON parser give each field's bytes again
// once the reversible form is undone, in the order of the header, and
// neither holds a byte unfit for a terminal but its line end.
//
// Input: 8 bytes of size (little-endian), 5 bytes giving the lengths of the
// first five text fields, then their bytes; the rest is the last field.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "support/export_parsing.h"
#include "terminal_text_check.h"
#include "text/export_records.h"

namespace {

constexpr std::size_t kTextFields = 6;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kaldrex;
  using namespace kaldrex::fuzz;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.size() < 8 + kTextFields - 1) return 0;
  std::int64_t file_size = 0;
  std::memcpy(&file_size, bytes.data(), sizeof file_size);
  const std::string_view lengths = bytes.substr(8, kTextFields - 1);
  bytes.remove_prefix(8 + kTextFields - 1);
  std::vector<std::string> fields;
  for (const char length : lengths) {
    const std::size_t taken = std::min<std::size_t>(static_cast<std::uint8_t>(length), bytes.size());
    fields.emplace_back(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
  }
  fields.emplace_back(bytes);
  const ExportRecord record{fields[0], fields[1], file_size, fields[2], fields[3], fields[4], fields[5]};
  std::vector<std::string> expected = {fields[0], fields[1], std::to_string(file_size), fields[2], fields[3],
                                       fields[4], fields[5]};

  std::string csv(kCsvHeader);
  AppendCsvRecord(csv, record);
  Check(csv.ends_with("\r\n"), "a CSV record ends in CR LF");
  Check(FitForTerminal(std::string_view(csv).substr(kCsvHeader.size(), csv.size() - kCsvHeader.size() - 2), false),
        "a CSV record holds nothing unfit for a terminal but its line end");
  const auto parsed = testing::ParseCsv(csv);
  Check(parsed && parsed->size() == 2 && (*parsed)[1].size() == expected.size(), "CSV reads back as one record");
  for (std::size_t at = 0; at < expected.size(); ++at)
    Check(testing::UndoReversible((*parsed)[1][at]) == expected[at], "each CSV field gives its bytes back");

  std::string jsonl;
  AppendJsonlRecord(jsonl, record);
  Check(jsonl.ends_with("}\n") && jsonl.find('\n') == jsonl.size() - 1, "a JSONL record is one line");
  Check(FitForTerminal(std::string_view(jsonl).substr(0, jsonl.size() - 1), false),
        "a JSONL record holds nothing unfit for a terminal but its line end");
  const nlohmann::ordered_json object = nlohmann::ordered_json::parse(jsonl, nullptr, false);
  Check(object.is_object() && object.size() == expected.size(), "JSONL reads back as one object");
  const std::vector<std::string> keys = {"path", "format", "size", "mtime", "description", "source", "error"};
  std::size_t at = 0;
  for (const auto& [key, value] : object.items()) {
    Check(key == keys[at], "the keys in the header's order");
    if (key == "size") {
      Check(value.is_number_integer() && value.get<std::int64_t>() == file_size, "size is the number");
    } else {
      Check(value.is_string() && testing::UndoReversible(value.get<std::string>()) == expected[at],
            "each JSON string gives its bytes back");
    }
    ++at;
  }
  return 0;
}
