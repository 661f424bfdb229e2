#pragma once
// The order in which the recursive modes meet the directories of a tree:
// depth first from the root, each directory before its subdirectories, and
// the subdirectories of one directory in byte order of their names. A
// subdirectory whose name begins with a dot is hidden and skipped (the root
// is walked whatever its name: it was named); one reached again (the same
// device and inode, by a bind mount or a move during the walk) is skipped;
// symbolic links and mount points are never entered (see
// platform/directory_tree.h).
//
// Memory: the directories open along the path to the current one, the
// names of their subdirectories not walked yet, and the identity of every
// directory met (16 bytes each, and the set's own).

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/directory_tree.h"

namespace kaldrex {

struct WalkStep {
  // The directory, shared with the walk, which opens its subdirectories
  // from it; null when it could not be opened.
  std::shared_ptr<TreeDirectory> Directory;
  std::string RelativePath;  // from the root, '/' between names; empty for the root
  // Its entries sorted by name (byte order); Error set when the directory
  // could not be opened or read, and then nothing below it is walked.
  WalkListing Listing;
};

class TreeWalk {
 public:
  explicit TreeWalk(std::unique_ptr<TreeDirectory> root);

  // The next directory, or nothing once the walk is over.
  std::optional<WalkStep> Next();

 private:
  struct Level {
    std::shared_ptr<TreeDirectory> Directory;
    std::string RelativePath;
    std::vector<std::string> Subdirectories;  // in walk order
    std::size_t NextSubdirectory = 0;
  };

  // Lists directory, and when that works, walks below it next.
  WalkStep Enter(std::shared_ptr<TreeDirectory> directory, std::string relative_path);

  std::unique_ptr<TreeDirectory> Root_;  // until the first step
  std::vector<Level> Levels_;
  std::set<DirectoryIdentity> Seen_;
};

// The path of a directory of the walk for messages: the root as the user
// named it, and the relative path below it.
std::string WalkPath(const std::string& named_root, const std::string& relative_path);

}  // namespace kaldrex
