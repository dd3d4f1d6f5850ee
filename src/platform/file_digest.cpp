/*
 * Hashes a file in a loop over one fixed buffer, so memory use does not grow with the file.
 */
#include "platform/file_digest.hpp"

#include <vector>

#include "core/sha256.hpp"
#include "platform/binary_file.hpp"

namespace frostmarch {

Result<std::string> sha256_file_hex(const std::filesystem::path& path) {
  auto file = InputFile::open(path);
  if (!file) return std::move(file).take_error();
  Sha256 hasher;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    auto n = file->read(buffer);
    if (!n) return std::move(n).take_error();
    // A read of zero bytes marks the end.
    if (*n == 0) return hasher.finish_hex();
    hasher.update(std::span(buffer.data(), *n));
  }
}

}  // namespace frostmarch
