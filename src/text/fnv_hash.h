#pragma once
// The 64-bit FNV-1a hash: small, and the same in every run and build, for
// texts whose hash files keep.

#include <cstdint>
#include <string_view>

namespace kaldrex {

inline constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ULL;

// The hash of bytes, or of what hash stood for followed by bytes.
constexpr std::uint64_t Fnv1a64(std::string_view bytes, std::uint64_t hash = kFnvOffsetBasis) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace kaldrex
