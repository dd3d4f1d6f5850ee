#pragma once
// Deterministic test content.
#include <cstdint>
#include <string>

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

}  // namespace frostmarch::testing
