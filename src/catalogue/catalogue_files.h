#pragma once
// The two files an update leaves, the names file and the list file, written
// together, and the lock that keeps two updates of a directory apart.

#include <memory>
#include <span>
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

// The two files of one update, made one after the other and then named
// together: the names file may be staged while the update still reads
// worksheets, the list once the descriptions are in. Until the files are
// being flushed, a request of cancel (when not null) throws Cancelled at
// the next step, and neither file is replaced; from the flush on, the write
// goes to its end. A staged file that goes unnamed (this let go first, or a
// stop unwinding) leaves nothing behind.
class CatalogueWriting {
 public:
  CatalogueWriting(FileService& files, const CancelToken* cancel) : Files_(files), Cancel_(cancel) {}

  // Stage the bytes of each file; the names file gets the permissions the
  // list gets. A failure is a kNamesFile or kListFile stop.
  [[nodiscard]] CatalogueWrite StageNames(std::string_view bytes);
  [[nodiscard]] CatalogueWrite StageList(std::string_view bytes);

  // Once both are staged: sweeps the strays of both files (hidden_names are
  // those of the scan, ScanResult::HiddenNames, or null) while they go to
  // disk, flushes both, and then, when List123.Txt is still list_as_read
  // (the file the update read, or as it stood when it began), names the
  // names file and then the list with the ending signals held across the
  // two renames.
  [[nodiscard]] CatalogueWrite Finish(const std::vector<std::string>* hidden_names, const FileIdentity& list_as_read);

 private:
  FileService& Files_;
  const CancelToken* Cancel_;
  std::unique_ptr<StagedFile> Names_;
  std::unique_ptr<StagedFile> List_;
};

// The whole write for entries (stems, RealName set, with TakenLine and
// LineShared from the carry-over for the names file's two generations), in
// order when given (see SortedOrder): both files formatted (on up to threads
// threads), staged and finished as above.
[[nodiscard]] CatalogueWrite WriteListFile(FileService& files, const std::vector<WorksheetEntry>& entries,
                                           std::string_view catalogue_dir, std::string_view today_text,
                                           unsigned threads, const std::vector<std::string>* hidden_names,
                                           const FileIdentity& list_as_read, const CancelToken* cancel = nullptr,
                                           std::span<const std::uint32_t> order = {});

}  // namespace kaldrex
