#pragma once
// The catalogued directory as one update cycle names it: looked up once, so
// the text stored in the list and the path in messages agree.

#include <string>
#include <string_view>
#include <system_error>

#include "platform/directory_service.h"

namespace kaldrex {

// The catalogued directory is shown and stored as this many characters.
inline constexpr std::size_t kDirectoryTextLength = 40;

struct CatalogueDirectory {
  // Converted from UTF-8 to CP437, its first 40 characters; empty when the
  // directory has no name (Error set).
  std::string Text;
  // The path in its printable form, for messages; once the directory has
  // been removed it has no path, and the name the user gave it is all there
  // is to say.
  std::string Printable;
  std::error_code Error;  // why the current directory has no name (it was removed)
};

// The current directory, named is how the user named it.
CatalogueDirectory LocateCatalogue(DirectoryService& directories, std::string_view named);

}  // namespace kaldrex
