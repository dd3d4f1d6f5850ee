#pragma once
// Whole-file reads and writes with the system's error texts (replacing a file: platform/file_replace.hpp).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace frostmarch {

// The largest size a file named by the CDN may have: 8 PiB (2^53 bytes), the most one NTFS file
// holds and far beyond any drive. A size above it is a fault of the CDN's documents, refused before
// any sum or allocation is made with it (the page's numbers, too, are exact only up to 2^53).
inline constexpr std::uint64_t kLargestFileBytes = std::uint64_t{1} << 53;

// The path that UTF-8 text names. (A plain std::string would be read in the system's code page on
// Windows.)
std::filesystem::path utf8_path(std::string_view text);

// The path as UTF-8 text (the inverse of utf8_path).
std::string utf8_text(const std::filesystem::path& path);

// True when something exists at the path whose metadata can be read, following links (a broken
// link does not count).
bool metadata_readable(const std::filesystem::path& path);

// The size of the file at the path, 0 when there is none or it cannot be read.
std::uint64_t file_size_or_zero(const std::filesystem::path& path);

// The file's bytes, or the system's error text (a folder reads as "Is a directory").
Result<std::string> read_whole_file(const std::filesystem::path& path);

// Creates or truncates the file and writes the bytes.
Status write_whole_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace frostmarch
