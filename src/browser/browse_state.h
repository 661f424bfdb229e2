#pragma once
// What one call of Browse loaded from the list file and how it shows it: kept
// until the next call, and read by the printed report.

#include <cstdint>

#include "catalogue/catalogue_listing.h"

namespace kaldrex {

struct BrowseState : CatalogueListing {
  int PageSize = 23;         // rows of a page
  int TopLine = 1;           // catalogue line in the page's first row (scrolling view)
  std::uint8_t BarAttr = 0;  // attribute the bars were last drawn with
};

}  // namespace kaldrex
