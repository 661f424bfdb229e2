#pragma once
// Directories below one another as a walk of a tree meets them: each one is
// open by a handle of its own, its subdirectories are opened from it, and
// work in it goes through services rooted there, so that several can be
// worked on at once while the process's current directory stays as it is.
// A walk never follows a symbolic link to a directory and never leaves the
// file system of its root.

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/directory_service.h"
#include "platform/file_service.h"

namespace kaldrex {

// What an entry of a directory is for a walk.
enum class WalkEntryKind : std::uint8_t {
  kDirectory,    // a directory itself, not a symbolic link to one
  kRegularFile,  // a regular file, or a symbolic link to one
  kOther,        // anything else: a link to a directory, a dangling link, a FIFO, a device...
};

struct WalkEntry {
  std::string Name;  // as stored on disk, no path
  WalkEntryKind Kind = WalkEntryKind::kOther;
};

struct WalkListing {
  std::vector<WalkEntry> Entries;  // in the system's order, "." and ".." left out
  std::error_code Error;           // the directory could not be read (Entries: what was read before)
};

// Which directory a handle holds: a directory met twice (through a bind
// mount, or moved while the walk ran) has the same identity both times.
struct DirectoryIdentity {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  friend auto operator<=>(const DirectoryIdentity&, const DirectoryIdentity&) = default;
};

class TreeDirectory;

// Why a subdirectory was not opened, when it was not.
enum class SubdirectoryRefusal {
  kNone,             // opened
  kNotADirectory,    // it is (now) a symbolic link or no directory: not walked into, nothing to say
  kOtherFileSystem,  // a mount point: not walked into, nothing to say
  kFailed,           // it could not be opened (Error says why)
};

struct OpenedSubdirectory {
  std::unique_ptr<TreeDirectory> Directory;  // null unless Refusal is kNone
  SubdirectoryRefusal Refusal = SubdirectoryRefusal::kNone;
  std::error_code Error;  // for kFailed
};

class TreeDirectory {
 public:
  virtual ~TreeDirectory() = default;
  [[nodiscard]] virtual DirectoryIdentity Identity() const = 0;
  // Every entry with its kind; a symbolic link is looked at only to tell
  // whether it leads to a regular file.
  [[nodiscard]] virtual WalkListing List() = 0;
  // The subdirectory name of this one, on the walk's file system; safe to
  // call while another thread works in this directory.
  [[nodiscard]] virtual OpenedSubdirectory OpenSubdirectory(const std::string& name) = 0;
  // Files in this directory, by names relative to it; safe to call from
  // several threads at once.
  [[nodiscard]] virtual FileService& Files() = 0;
  // This directory as a DirectoryService: its path is the current
  // directory's, and a listing of "." lists it, examining entries on up to
  // threads threads.
  [[nodiscard]] virtual std::unique_ptr<DirectoryService> Directories(unsigned threads) = 0;
};

struct OpenedTree {
  std::unique_ptr<TreeDirectory> Root;  // null when Error is set
  std::error_code Error;
};

class DirectoryTree {
 public:
  virtual ~DirectoryTree() = default;
  // The current directory as the root of a walk.
  [[nodiscard]] virtual OpenedTree OpenCurrentDirectory() = 0;
};

}  // namespace kaldrex
