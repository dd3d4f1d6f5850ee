#pragma once
// CRC-32 of ZIP entries (the IEEE polynomial, as zlib computes it), through libdeflate, whose
// carry-less multiplication path is several times faster than zlib's (bench/checksum_inflate_speed).
#include <cstdint>
#include <span>

namespace frostmarch::zip {

// The CRC-32 of everything fed so far, continued over `bytes`; start with 0.
std::uint32_t crc32_update(std::uint32_t crc, std::span<const char> bytes);

}  // namespace frostmarch::zip
