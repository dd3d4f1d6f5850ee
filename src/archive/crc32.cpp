#include "archive/crc32.hpp"

#ifdef FROSTMARCH_HAVE_LIBDEFLATE
#include <libdeflate.h>
#else
#include <zlib.h>
#endif

namespace frostmarch::zip {

std::uint32_t crc32_update(std::uint32_t crc, std::span<const char> bytes) {
#ifdef FROSTMARCH_HAVE_LIBDEFLATE
  return libdeflate_crc32(crc, bytes.data(), bytes.size());
#else
  return static_cast<std::uint32_t>(crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
#endif
}

}  // namespace frostmarch::zip
