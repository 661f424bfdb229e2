#pragma once
// Directories as the program core sees them: the current directory, changing
// it, and listing a directory's entries.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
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

// Told of a listing's entries as they are examined, while the directory is
// still being read, so that work on them can begin at once. Called on the
// examining threads, each call on one of them, for entries no other call is
// told of. Not every entry need be told of: those examined once the
// directory has been read whole, those of a small directory, or of one
// larger than the room made ahead, may not be.
class ListingVisitor {
 public:
  virtual ~ListingVisitor() = default;
  // Before the first Examined: positions are below room, workers below workers.
  virtual void Prepare(std::size_t room, unsigned workers) = 0;
  // entries, at positions first, first + 1, ... of the listing as read, are
  // examined (Size and RegularFile set, Modified not yet); on worker.
  virtual void Examined(unsigned worker, std::span<const DirectoryEntry> entries, std::size_t first) = 0;
  // worker will be told of no more, on its own thread, which may end after
  // this: what the visitor keeps for that thread (a thread's own file table
  // holds its descriptors) goes now. Noexcept.
  virtual void Done(unsigned worker) noexcept = 0;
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
  // With a visitor that was told of any entry: the position of each of
  // Entries as the visitor was told it (or would have been). Else empty.
  std::vector<std::uint32_t> Positions{};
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
  // name or entry it comes to and throws Cancelled. visitor, when given, is
  // told of entries as they are examined.
  [[nodiscard]] virtual DirectoryListing ListDirectory(const std::string& path,
                                                       const std::function<bool(std::string_view)>& wanted,
                                                       const CancelToken* cancel,
                                                       ListingVisitor* visitor = nullptr) = 0;
};

}  // namespace kaldrex
