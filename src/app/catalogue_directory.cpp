/*
 * Turns the current directory into its stored text and its message text.
 */
#include "app/catalogue_directory.h"

#include "text/printable_name.h"
#include "text/utf8_cp437.h"

namespace kaldrex {

CatalogueDirectory LocateCatalogue(DirectoryService& directories, std::string_view named) {
  const CurrentPath current = directories.CurrentDirectory();
  if (current.Error) return {{}, PrintableName(named), current.Error};
  // Cut after the conversion, so 40 counts CP437 bytes and no UTF-8 sequence is split.
  return {Utf8ToCp437(current.Path).substr(0, kDirectoryTextLength), PrintableName(current.Path), {}};
}

}  // namespace kaldrex
