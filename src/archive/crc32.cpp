/*
 * Passes the running checksum and the next bytes straight to libdeflate's CRC-32.
 */
#include "archive/crc32.hpp"

#include <libdeflate.h>

namespace frostmarch::zip {

std::uint32_t crc32_update(std::uint32_t crc, std::span<const char> bytes) {
  return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

}  // namespace frostmarch::zip
