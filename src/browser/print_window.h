#pragma once
// Printing the catalogue from the browse screen.

#include "catalogue/catalogue_listing.h"
#include "platform/printer.h"
#include "screen/screen.h"

namespace kaldrex {

// Shows "Now Printing Directory" while the report goes to the printer as one
// job; when the printer fails, a notice after that window closed says why.
void PrintCatalogue(Screen& screen, const CatalogueListing& listing, Printer& printer);

}  // namespace kaldrex
