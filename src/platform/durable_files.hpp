#pragma once
// What the launcher installs must survive a power cut once it has said so. A file's bytes are
// flushed to the disk before the file takes its final name (a rename), and the folder holding that
// name is flushed after it, so that a crash leaves the old file or the whole new one under the
// name, never an empty or half-written one. (Windows: FlushFileBuffers; elsewhere fsync.)
#include <filesystem>

#include "core/result.hpp"

namespace frostmarch {

// Flushes the file's bytes and size to the disk; for a file no longer open (an open OutputFile
// has flush()).
Status flush_file(const std::filesystem::path& path);

// Flushes the folder's entries (names created, renamed or removed in it) to the disk. A file
// system that cannot flush a folder on its own (some refuse the call) counts as done.
Status flush_folder(const std::filesystem::path& folder);

}  // namespace frostmarch
