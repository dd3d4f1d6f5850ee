#pragma once
// Whole-file reads and writes with the system's error texts.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace frostmarch {

// True when something exists at the path whose metadata can be read, following links (a broken
// link does not count).
bool metadata_readable(const std::filesystem::path& path);

// The size of the file at the path, 0 when there is none or it cannot be read.
std::uint64_t file_size_or_zero(const std::filesystem::path& path);

// The file's bytes, or the system's error text (a folder reads as "Is a directory").
Result<std::string> read_whole_file(const std::filesystem::path& path);

// Creates or truncates the file and writes the bytes.
Status write_whole_file(const std::filesystem::path& path, std::string_view bytes);

// Replaces the file's content through a temporary file in the same folder and a rename, so that a
// crash leaves either the old or the new content. An existing file that may not be written is left
// alone with the system's error text, as an in-place write would; its permissions carry over, and
// a link keeps pointing at the rewritten file.
Status replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace frostmarch
