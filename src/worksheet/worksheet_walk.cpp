#include "worksheet/worksheet_walk.h"

#include "worksheet/record_walk.h"

namespace kaldrex {

std::string ReadFirstLabelText(ByteReader& reader) { return FindFirstLabel<kCatalogueWalkRules>(reader).Text; }

}  // namespace kaldrex
