#pragma once
// Directories as the program core sees them: the current directory, changing
// it, and listing a directory's entries.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/cancel_token.h"
#include "platform/date_service.h"

namespace kaldrex {

struct DirectoryEntry {
  std::string Name;          // as stored on disk, no path
  std::int64_t Size = 0;     // bytes
  CivilDate Modified;        // day of the last modification, local time
  bool RegularFile = false;  // after following symbolic links

  friend bool operator==(const DirectoryEntry&, const DirectoryEntry&) = default;
};

struct CurrentPath {
  std::string Path;  // absolute; empty when Error is set
  std::error_code Error;
};

// What a listing found; Error set when the directory could not be read (then
// Entries holds what was read before the failure), also when it was removed
// before or while it was read.
struct DirectoryListing {
  std::vector<DirectoryEntry> Entries;
  std::error_code Error;
};

class DirectoryService {
 public:
  virtual ~DirectoryService() = default;
  [[nodiscard]] virtual CurrentPath CurrentDirectory() = 0;
  [[nodiscard]] virtual std::error_code ChangeDirectory(const std::string& path) = 0;
  // The entries of directory path (relative to the current directory unless
  // absolute) whose names pass wanted, "." and ".." left out; only those are
  // looked at further. Entries that cannot be examined (a dangling symbolic
  // link, one removed meanwhile) are skipped. Order is the system's. wanted
  // is called on the calling thread, once for each name, in the listing's order.
  // Once cancel (when not null) is requested, the listing stops at the next
  // name or entry it comes to and throws Cancelled.
  [[nodiscard]] virtual DirectoryListing ListDirectory(const std::string& path,
                                                       const std::function<bool(std::string_view)>& wanted,
                                                       const CancelToken* cancel) = 0;
};

}  // namespace kaldrex
