#pragma once
// The two files an update leaves, the names file and the list file, written
// together, and the lock that keeps two updates of a directory apart.

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "catalogue/worksheet_entry.h"
#include "platform/cancel_token.h"
#include "platform/file_service.h"

namespace kaldrex {

// Beside the list: held (flock) by an update from before it reads the list
// to after it has named the new one. Made once, empty, with the permissions
// a new list would get; never removed. The list itself is not locked:
// readers on some network file systems could not open it while it was.
inline constexpr std::string_view kLockFileName = ".List123.Lock";

// Where writing the two files stopped, if anywhere.
enum class CatalogueWriteStop {
  kNone,         // both written
  kNamesFile,    // the names file could not be written: neither was replaced
  kListFile,     // the list file could not be written: the names file may be new (see name_map.h)
  kListChanged,  // the list is not the file the update read: neither was replaced
};

struct CatalogueWrite {
  CatalogueWriteStop Stop = CatalogueWriteStop::kNone;
  std::error_code Error;  // why, for kNamesFile and kListFile
};

// Writes the names file and the list file for entries (stems, in their
// order, RealName set, with TakenLine and LineShared from the carry-over for
// the names file's two generations) beside each other, both on disk before either is
// named; then, when List123.Txt is still list_as_read (the file the update
// read, or as it stood when it began), names the names file and then the
// list with the ending signals held across the two renames. The list is
// formatted on up to threads threads; the names file gets the permissions
// the list gets. hidden_names are those of the scan
// (ScanResult::HiddenNames), or null; strays of both files go meanwhile.
// Until the files are being flushed, a request of cancel (when not null)
// throws Cancelled at the next step, and neither file is replaced; from the
// flush on, the write goes to its end.
[[nodiscard]] CatalogueWrite WriteListFile(FileService& files, const std::vector<WorksheetEntry>& entries,
                                           std::string_view catalogue_dir, std::string_view today_text,
                                           unsigned threads, const std::vector<std::string>* hidden_names,
                                           const FileIdentity& list_as_read, const CancelToken* cancel = nullptr);

}  // namespace kaldrex
