#pragma once
// DirectoryTree on POSIX directories: each directory open with O_DIRECTORY
// and, below the root, O_NOFOLLOW from its parent's handle, so a symbolic
// link is never walked into; a directory whose device is not the root's is a
// mount point and is not entered either.

#include "platform/directory_tree.h"
#include "platform/posix_file_service.h"

namespace kaldrex {

class PosixDirectoryTree : public DirectoryTree {
 public:
  // The files of each directory are worked on as run's are (its temporaries,
  // its start).
  explicit PosixDirectoryTree(const PosixFileService& run) : Run_(run) {}

  OpenedTree OpenCurrentDirectory() override;

 private:
  const PosixFileService& Run_;
};

}  // namespace kaldrex
