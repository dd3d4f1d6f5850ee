// Version comparison on two arbitrary texts (split at the first zero byte).
#include <cstdint>
#include <string_view>

#include "selfupdate/release_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view a = input.substr(0, split);
  // The input "1.2", zero byte, "1.3" compares 1.2 with 1.3; without a zero byte, the whole input
  // is compared with an empty version.
  const std::string_view b = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  const bool a_newer = frostmarch::is_newer_version(a, b);
  const bool b_newer = frostmarch::is_newer_version(b, a);
  // Being newer must be a strict order: never true both ways, nor of a version against itself.
  if ((a_newer && b_newer) || frostmarch::is_newer_version(a, a)) __builtin_trap();
  return 0;
}
