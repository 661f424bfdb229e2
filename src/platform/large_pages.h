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

// Faults the pages of [start, start + bytes), memory of this process's own
// that is about to be written, in ahead of the writes, on up to threads
// threads at once, the system's page-table work batched. Only a head start:
// the contents stay as they are, and where the system cannot do it the
// writes fault the pages in as before.
void PrefaultPages(void* start, std::size_t bytes, unsigned threads = 1);

}  // namespace kaldrex
