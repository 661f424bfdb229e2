#pragma once
// A directory's size in bytes bounds its number of entries on the usual file
// systems (a dozen bytes or more each), so a table of its entries reserved
// by it spares the copies and fresh pages of growing; reserved pages never
// written are never mapped in. Where the size says nothing, nothing is
// reserved.

#include <cstddef>

namespace kaldrex {

// How many entries to make room for in a listing of the directory open on
// dir_fd, at most most.
std::size_t EntriesToReserve(int dir_fd, std::size_t most);

}  // namespace kaldrex
