#pragma once
// The SHA-256 digest of a file on disk.
#include <filesystem>
#include <string>

#include "core/result.hpp"

namespace frostmarch {

// Digest of a whole file read in 65,536-byte blocks, as 64 lower-case hexadecimal digits; the
// system's description on failure.
Result<std::string> sha256_file_hex(const std::filesystem::path& path);

}  // namespace frostmarch
