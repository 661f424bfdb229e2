/*
 * Runs the shared first-label search under the catalogue's rules, ignoring how it ended.
 */
#include "worksheet/worksheet_walk.h"

#include "worksheet/record_walk.h"

namespace kaldrex {

std::string ReadFirstLabelText(ByteReader& reader) {
  WalkEnd end = WalkEnd::kEndOfFile;
  return FindFirstLabel<kCatalogueWalkRules>(reader, end);
}

}  // namespace kaldrex
