#pragma once
// Catalogue names for a plain list of real names, through the table form the
// scan uses.

#include <string>
#include <string_view>
#include <vector>

namespace kaldrex {

// The catalogue names for the distinct real names of one directory, in the
// order given, as AssignShortNames gives a table of entries with those real
// names; previous_stems as there.
std::vector<std::string> AssignShortNames(const std::vector<std::string>& real_names,
                                          const std::vector<std::string_view>& previous_stems = {});

}  // namespace kaldrex
