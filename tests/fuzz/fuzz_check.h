#pragma once
// What the fuzz targets share: a failed check is a crash, which libFuzzer
// records with the input that caused it.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace kaldrex::fuzz {

inline void Check(bool holds, std::string_view what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace kaldrex::fuzz
