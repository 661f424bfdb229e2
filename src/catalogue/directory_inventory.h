#pragma once
// The inventory of one directory for the export: every file of the
// worksheet family in it (by extension, any letter case; regular files, a
// symbolic link counting as its target; hidden names left out), each read
// for its format and description, by name in byte order (the caller lists
// them). Nothing is
// written, not even the update lock.
//
// A .WK1 file whose stored line an incremental update would keep (by the
// rules of the names file, carry_over.h) takes its description from the
// list: the user may have edited it there. Every other file's description
// is the one its content gives. The file is read either way, for its format.

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_service.h"
#include "platform/local_days.h"
#include "worksheet/archive_reader.h"
#include "worksheet/worksheet_format.h"

namespace kaldrex {

enum class DescriptionSource {
  kNone,       // no description: the file was not read
  kList,       // the stored description of the list file
  kWorksheet,  // read from the file now
};

struct InventoryItem {
  std::string Name;  // in its directory, as on disk
  std::int64_t Size = 0;
  LocalTime Modified;  // the modification time, local
  WorksheetFormat Format = WorksheetFormat::kUnknown;
  ReadOutcome Outcome = ReadOutcome::kRead;
  std::error_code Error;    // the system's reason, for kOpenFailed and kReadFailed
  std::string Description;  // UTF-8, trailing blanks trimmed
  DescriptionSource Source = DescriptionSource::kNone;
};

struct DirectoryInventory {
  std::vector<InventoryItem> Items;
  // A list file or names file that is there but cannot be read: as an
  // incremental update would keep nothing then, every description is read
  // from its file.
  std::error_code ListError;
  std::error_code NamesError;
};

// The inventory of names, the files of the family in the directory of
// files as its listing gave them (regular files, hidden ones left out), in
// byte order: each looked up (following a symbolic link) and read, on up to
// threads threads. A file gone since the listing is a record of a file that
// cannot be opened.
[[nodiscard]] DirectoryInventory TakeInventory(FileService& files, std::vector<std::string> names, unsigned threads);

// The words for what went wrong reading an item: empty when nothing did.
std::string InventoryErrorText(const InventoryItem& item);

// The name of a description source in the export: "list", "worksheet", or empty.
std::string_view SourceCode(DescriptionSource source);

}  // namespace kaldrex
