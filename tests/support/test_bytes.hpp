#pragma once
// Deterministic test content.
#include <cstdint>
#include <string>

#include "core/sha256.hpp"

namespace frostmarch::testing {

// `size` bytes that differ from position to position, so that misplaced bytes are noticed.
inline std::string patterned_bytes(std::size_t size, std::uint32_t seed = 1) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed * 2654435761u + 12345u;
  for (auto& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

// Lower-case hex SHA-256 of `bytes`, as the CDN's descriptors give it.
inline std::string sha256_of(const std::string& bytes) {
  Sha256 hasher;
  hasher.update(bytes);
  return hasher.finish_hex();
}

}  // namespace frostmarch::testing
