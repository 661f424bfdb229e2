#pragma once
// What the bottom bar shows of a find: the open find field, or, once it has
// closed on a filter, the filter and its count between the movement keys and
// the key help.
//
// Field: "Find:" at column 0, the text from column 6 with a mark where the
// next character goes, and "N of M" (lines kept of all) ending in column 79.
// Filter: "/TEXT N of M" in columns 22-48, the text cut so that the count fits.

#include <cstddef>
#include <string>
#include <string_view>

#include "browser/browse_state.h"
#include "screen/screen.h"

namespace kaldrex {

inline constexpr int kFindTextColumn = 6;
inline constexpr int kFilterColumn = 22;
inline constexpr std::size_t kFilterWidth = 27;  // columns 22-48
inline constexpr char kFindMark = '_';

// "1,234 of 100,000".
std::string KeptOfAll(std::size_t kept, std::size_t all);

void DrawFindField(Screen& screen, BrowseState& state, std::string_view text, std::size_t kept, std::size_t all);

// The bottom bar's labels with the filter between them.
void DrawFilterBar(Screen& screen, BrowseState& state, std::string_view text, std::size_t kept, std::size_t all);

// "/TEXT N of M" cut to the width, the text giving way to the count.
std::string FilterStatus(std::string_view text, std::size_t kept, std::size_t all);

}  // namespace kaldrex
