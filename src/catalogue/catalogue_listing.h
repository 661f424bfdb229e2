#pragma once
// The list file as it is shown and printed: every line as read, and the texts
// of its last two lines. The browse screen and the printed report work on
// this; the update reads the same file as entries (list_file.h).

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/file_service.h"

namespace kaldrex {

// The top bar shows this much of the directory line.
inline constexpr std::size_t kListedDirectoryLength = 50;

struct CatalogueListing {
  // Every line of the list file as read (each cut to 80 characters), the
  // directory and date lines included: catalogue line k is BrowseLines[k - 1],
  // and the trailer lines follow the last of them.
  std::vector<std::string> BrowseLines;
  int BrowseCount = 0;       // catalogue lines: every line but the last two
  double TotalK = 0;         // sum of the size columns of all lines, in kilobytes
  std::string ListDirText;   // first 50 characters of the directory line
  std::string ListDateText;  // first 8 characters of the date line
};

// The listing of list-file bytes.
CatalogueListing ParseListing(std::string_view list_file_bytes);

struct ListingRead {
  CatalogueListing Listing;  // empty when Error is set
  std::error_code Error;     // the list file could not be read
};

// The listing of the list file in the current directory.
[[nodiscard]] ListingRead ReadListing(FileService& files);

}  // namespace kaldrex
