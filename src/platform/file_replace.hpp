#pragma once
// Replacing a file's content so that a crash leaves either the old or the new content.
#include <filesystem>
#include <string_view>

#include "core/result.hpp"

namespace frostmarch {

// Replaces the file's content through a temporary file in the same folder and a rename, so that a
// crash leaves either the old or the new content: the new bytes are flushed to the disk before the
// rename, and the folder after it (platform/durable_files.hpp). An existing file that may not be written is left
// alone with the system's error text, as an in-place write would; its permissions carry over, and
// a link keeps pointing at the rewritten file. On Windows the rename waits a moment for another
// program (a virus scanner, a reader of the file) that holds the file open.
Status replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace frostmarch
