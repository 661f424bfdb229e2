#include "catalogue/catalogue_listing.h"

#include "catalogue/list_file.h"
#include "catalogue/list_file_lines.h"

namespace kaldrex {

CatalogueListing ParseListing(std::string_view list_file_bytes) {
  CatalogueListing listing;
  listing.BrowseLines = SplitListLines(list_file_bytes, kListLineLength);
  for (const std::string& line : listing.BrowseLines)
    listing.TotalK += static_cast<double>(ParseSizeColumn(line)) / 1024.0;
  const std::size_t count = listing.BrowseLines.size();
  if (count >= 2) listing.ListDirText = listing.BrowseLines[count - 2].substr(0, kListedDirectoryLength);
  if (count >= 1) listing.ListDateText = listing.BrowseLines[count - 1].substr(0, kDateLength);
  listing.BrowseCount = static_cast<int>(count >= 2 ? count - 2 : 0);
  return listing;
}

ListingRead ReadListing(FileService& files) {
  const FileContents contents = files.ReadWholeFile(std::string(kListFileName));
  if (contents.Error) return {{}, contents.Error};
  return {ParseListing(contents.Bytes), {}};
}

}  // namespace kaldrex
