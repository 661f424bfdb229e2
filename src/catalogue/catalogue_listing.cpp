#include "catalogue/catalogue_listing.h"

#include <cstring>
#include <new>

#include "catalogue/list_file.h"
#include "catalogue/list_file_lines.h"

namespace kaldrex {

CatalogueListing ParseListing(std::string list_file_bytes) {
  CatalogueListing listing;
  std::size_t count = 0;
  ForEachListLine(list_file_bytes, kListLineLength, [&count](std::string_view) { ++count; });
  listing.LineStarts.reserve(count + 1);

  // Each line is moved down to where the last one ended: never past its own
  // end (a kept line is never longer than it was), which the walk has read.
  listing.LineBytes = std::move(list_file_bytes);
  char* const block = listing.LineBytes.data();
  std::size_t filled = 0;
  ForEachListLine(listing.LineBytes, kListLineLength, [&](std::string_view line) {
    listing.TotalK += static_cast<double>(ParseSizeColumn(line)) / 1024.0;  // before line is moved
    listing.LineStarts.push_back(static_cast<std::uint32_t>(filled));
    if (!line.empty()) std::memmove(block + filled, line.data(), line.size());
    filled += line.size();
  });
  if (count > 0) listing.LineStarts.push_back(static_cast<std::uint32_t>(filled));
  listing.LineBytes.resize(filled);

  if (count >= 2) listing.ListDirText = listing.Line(count - 2).substr(0, kListedDirectoryLength);
  if (count >= 1) listing.ListDateText = listing.Line(count - 1).substr(0, kDateLength);
  listing.BrowseCount = static_cast<int>(count >= 2 ? count - 2 : 0);
  return listing;
}

ListingRead ReadListing(FileService& files) {
  FileContents contents = files.ReadWholeFile(std::string(kListFileName));
  if (contents.Error) return {{}, contents.Error};
  if (contents.Bytes.size() >= kLargestListing) return {{}, std::make_error_code(std::errc::file_too_large)};
  try {
    return {ParseListing(std::move(contents.Bytes)), {}};
  } catch (const std::bad_alloc&) {
    return {{}, std::make_error_code(std::errc::not_enough_memory)};
  }
}

}  // namespace kaldrex
