#pragma once
// The list file as it is shown and printed: every line as read, and the texts
// of its last two lines. The browse screen and the printed report work on
// this; the update reads the same file as entries (list_file.h).
//
// The lines are kept back to back in one block, with a table of where each
// begins: a listing takes the file's size and four bytes a line, whatever its
// lines look like (a file of bare line feeds as much as one long line).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/file_service.h"

namespace kaldrex {

// The top bar shows this much of the directory line.
inline constexpr std::size_t kListedDirectoryLength = 50;

struct CatalogueListing {
  // Every line of the list file as read (in CP437, each cut to 80
  // characters), the directory and date lines included: line k (from 0) is
  // LineBytes[LineStarts[k], LineStarts[k + 1]). Catalogue line n (from 1) is
  // line n - 1, and the trailer lines follow the last of them.
  std::string LineBytes;
  std::vector<std::uint32_t> LineStarts;  // one more than there are lines, when there are any
  int BrowseCount = 0;                    // catalogue lines: every line but the last two
  double TotalK = 0;                      // sum of the size columns of all lines, in kilobytes
  std::string ListDirText;                // first 50 characters of the directory line
  std::string ListDateText;               // first 8 characters of the date line

  std::size_t LineCount() const { return LineStarts.empty() ? 0 : LineStarts.size() - 1; }
  std::string_view Line(std::size_t k) const {
    return std::string_view(LineBytes).substr(LineStarts[k], LineStarts[k + 1] - LineStarts[k]);
  }
};

// The largest list file a listing takes: its lines are found by 32-bit offsets.
inline constexpr std::size_t kLargestListing = UINT32_MAX;

// The listing of list-file bytes (less than kLargestListing of them). The
// version taking the bytes works in them: no second copy is made.
CatalogueListing ParseListing(std::string list_file_bytes);

struct ListingRead {
  CatalogueListing Listing;  // empty when Error is set
  std::error_code Error;     // the list file could not be read (or held in memory)
};

// The listing of the list file in the current directory.
[[nodiscard]] ListingRead ReadListing(FileService& files);

}  // namespace kaldrex
