#pragma once
// Printing the catalogue from the browse screen.

#include <cstdint>
#include <vector>

#include "catalogue/catalogue_listing.h"
#include "platform/printer.h"
#include "screen/screen.h"

namespace kaldrex {

// Shows "Now Printing Directory" while the report goes to the printer as one
// job; when the printer fails, a notice after that window closed says why.
// With only_lines, the report holds those catalogue lines (from 0) alone.
void PrintCatalogue(Screen& screen, const CatalogueListing& listing, Printer& printer,
                    const std::vector<std::uint32_t>* only_lines = nullptr);

}  // namespace kaldrex
