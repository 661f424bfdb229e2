#pragma once
// Directories as the program core sees them: the current directory, changing
// it, and listing a directory's entries.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/date_service.h"

namespace kaldrex {

struct DirectoryEntry {
  std::string Name;           // as stored on disk, no path
  std::int64_t Size = 0;      // bytes
  CivilDate Modified;         // day of the last modification, local time
  bool RegularFile = false;  // after following symbolic links

  friend bool operator==(const DirectoryEntry&, const DirectoryEntry&) = default;
};

class DirectoryService {
 public:
  virtual ~DirectoryService() = default;
  // The absolute path of the current directory; empty when it cannot be had.
  virtual std::string CurrentDirectory() = 0;
  virtual std::error_code ChangeDirectory(const std::string& path) = 0;
  // The entries of directory path (relative to the current directory unless
  // absolute) whose names pass wanted, "." and ".." left out; only those are
  // looked at further. Entries that cannot be examined (a dangling symbolic
  // link, one removed meanwhile) are skipped. Order is the system's. A
  // directory that cannot be read sets error and gives what was read.
  virtual std::vector<DirectoryEntry> ListDirectory(const std::string& path,
                                                    const std::function<bool(std::string_view)>& wanted,
                                                    std::error_code& error) = 0;
};

}  // namespace kaldrex
