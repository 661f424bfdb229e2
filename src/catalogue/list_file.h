#pragma once
// The list file: the catalogue as it lasts between runs, in the current
// directory. One 78-column line per entry, then the directory line and the
// date line, CR LF line ends, no end-of-file mark.
//
// Entry line columns (1-based):
//   1-8    name without extension, blank-filled
//   9      blank
//   10-59  description, blank-filled to 50
//   60-62  blanks
//   63-70  date MM-DD-YY, right-aligned
//   71-78  size, right-aligned, blanks in front
//
// Sizes: up to 99,999,999 bytes the size column holds the exact number of
// bytes. A larger size is written as a whole number of units with a one-letter
// suffix, in the smallest unit whose count fits seven digits: K (1024 bytes),
// M (1024 K), G (1024 M), T (1024 G), the count rounded to the nearest unit
// (for example 100,000,000 bytes is "  97656K"). The readers take such a field
// back as count x unit, within half a unit of the size (under one part in
// 19,000; the largest int64 values are rounded down instead, to stay readable);
// the line stays 78 columns for every int64 size.
// A negative size is written as 0.
//
// Descriptions: a carriage return, line feed or Ctrl-Z in a description is
// written as a blank, so every entry stays one line when read back.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "catalogue/list_file_lines.h"
#include "catalogue/worksheet_entry.h"
#include "platform/file_service.h"

namespace kaldrex {

inline constexpr std::string_view kListFileName = "List123.Txt";
inline constexpr std::size_t kEntryLineLength = 78;
// What the readers append to a stored name: a worksheet's extension.
inline constexpr std::string_view kStoredExtension = ".WK1";

// The size in columns 71-78 of a list-file line, as many of them as the line
// has: leading blanks skipped; plain digits, or digits and one unit suffix as
// described above; 0 when nothing remains, when the rest is not wholly such a
// number, or when it does not fit an int64.
std::int64_t ParseSizeColumn(std::string_view line);

// Columns 63-78 of the entry line of entry, its date and size, exactly as
// FormatListFile writes them, into columns (kDateAndSizeLength bytes).
inline constexpr std::size_t kDateAndSizeLength = 16;
void PutDateAndSizeColumns(char* columns, const WorksheetEntry& entry);

// The whole file: entry lines, directory line, date line, each ended by CR LF.
// The entry lines go in order, when given (the positions of entries, each
// once; see SortedOrder), or else in the entries' order. A long list is
// formatted on up to threads threads (1: on this one alone); the bytes are
// the same whatever the count.
std::string FormatListFile(const std::vector<WorksheetEntry>& entries, std::string_view catalogue_dir,
                           std::string_view today_text, unsigned threads = 1,
                           std::span<const std::uint32_t> order = {});

// The fields of an entry line (as read: in CP437, up to 80 characters), as
// views into it: the name is the text of columns 1-8 up to the first blank,
// the description columns 10-59 as read, trailing blanks kept, the date
// and size columns 63-78. A field takes what the line has of its columns.
std::string_view NameColumn(std::string_view line);
std::string_view DescriptionColumns(std::string_view line);
std::string_view DateAndSizeColumns(std::string_view line);  // columns 63-78

// Calls take(line) for each entry line of list-file bytes, every line but the
// last two (the directory and date lines), as read (see list_file_lines.h);
// the view lasts for the call only. Holds two lines back, nothing more.
template <class Take>
void ForEachEntryLine(std::string_view bytes, Take&& take);

// The bytes of those entry lines, from the first to the end of the last one's
// line end: for a walk that splits them into parts.
inline std::string_view EntryLineBytes(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find(kEndOfFileMark));
  if (bytes.empty()) return {};
  const std::size_t last = ListLineStartBefore(bytes, bytes.size());
  return bytes.substr(0, last == 0 ? 0 : ListLineStartBefore(bytes, last));
}

struct ListFileRead {
  std::string Bytes;      // the whole file; empty when Error is set
  std::error_code Error;  // it could not be read: errc::no_such_file_or_directory when there is none
  FileIdentity Identity;  // of the file read; Exists is false when there was none
};

// The list file in the current directory: a regular file only (anything else
// is not read, and not waited on).
[[nodiscard]] ListFileRead ReadListFile(FileService& files);

template <class Take>
void ForEachEntryLine(std::string_view bytes, Take&& take) {
  // A line is an entry once two more follow it. Lines are copied aside, as
  // a converted line's view does not outlast its call.
  struct HeldLine {
    std::array<char, kListLineLength> Text;
    std::size_t Length = 0;
  };
  std::array<HeldLine, 2> held;
  std::size_t seen = 0;
  ForEachListLine(bytes, kListLineLength, [&](std::string_view line) {
    HeldLine& slot = held[seen++ % held.size()];
    if (seen > held.size()) take(std::string_view(slot.Text.data(), slot.Length));
    slot.Length = line.copy(slot.Text.data(), slot.Text.size());
  });
}

}  // namespace kaldrex
