#pragma once
// Which file on disk each catalogue line of a listing stands for, as the
// names file says: what lets a search find "Quarterly Forecast 2027.wk1"
// under its alias.

#include <string_view>
#include <vector>

#include "catalogue/catalogue_listing.h"

namespace kaldrex {

// For each catalogue line of listing (from 0), the real name of its file as
// names file bytes (see name_map.h) give it: a view into names_bytes, empty
// where they tell none. A version 2 line goes to the current record of its
// stem and columns that vouches for it, else to such a previous record;
// where two files claim one line it is neither's. Version 1 goes by stem.
std::vector<std::string_view> RealNamesOfLines(std::string_view names_bytes, const CatalogueListing& listing);

}  // namespace kaldrex
