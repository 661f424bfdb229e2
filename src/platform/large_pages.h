#pragma once
// A hint for big tables that are filled once: touching fresh memory costs a
// page fault per 4 KiB page, which for tables of many megabytes outweighs
// filling them.

#include <cstddef>

namespace kaldrex {

// Asks the system to back the whole 2 MiB blocks of [start, start + bytes)
// with large pages when they are first touched: one fault per block instead of
// one per small page. Only a hint: where the system does not take it (or the
// range holds no whole block), memory stays as it was; nothing else changes.
void PreferLargePages(const void* start, std::size_t bytes);

}  // namespace kaldrex
