#pragma once
// A directory whose complete update takes a second or more on one thread,
// for tests that act while an update runs: hard links to one worksheet whose
// only label comes after a quarter of a megabyte of number cells, so that
// every read walks all of that. The links take no room of their own.

#include <filesystem>

namespace kaldrex::testing {

// The worksheet and its links: count names S00000.WK1, S00001.WK1, ... in
// directory, all one file.
void WriteSlowCorpus(const std::filesystem::path& directory, int count);

}  // namespace kaldrex::testing
