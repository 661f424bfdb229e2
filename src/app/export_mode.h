#pragma once
// --export csv|jsonl [--recursive]: the inventory of a directory (or of a
// whole tree, in the walk's order) on standard output, one record a file of
// the worksheet family (see catalogue/directory_inventory.h and
// text/export_records.h). Nothing is written to any file.

#include <iosfwd>
#include <string>

#include "app/command_line.h"
#include "platform/directory_tree.h"

namespace kaldrex {

// Exports the tree whose root is tree's current directory (named_dir as the
// user named it, for messages), with threads threads, to out_fd. Exit
// status: 0 when every file was read or is what it is (an OLE file, a
// formatting companion, a sheet under a password); 1 when a file could not
// be read, a subdirectory could not be read, a list or names file could not
// be read (its descriptions are then read from the files), or standard
// output could not be written (said on err); 2 when the root cannot be read;
// kExitStatusBrokenPipe, quietly, when the reader of out_fd went away.
int RunExport(DirectoryTree& tree, const std::string& named_dir, ExportForm form, bool recursive, unsigned threads,
              int out_fd, std::ostream& err);

}  // namespace kaldrex
