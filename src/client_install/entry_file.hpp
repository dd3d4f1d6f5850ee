#pragma once
// One archive entry written to its file in the game folder: under a temporary name first, renamed
// into place once all of it is there and its CRC-32 matched, so that a file under its real name
// is never half-written.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/zip_archive.hpp"

namespace frostmarch {

struct EntryFileFailure {
  bool archive_damaged = false;  // the entry's bytes were bad; otherwise the disk refused
  std::string text;
};

// The temporary file goes on failure; the target keeps what it held before.
std::optional<EntryFileFailure> write_entry_file(zip::EntryReader& reader, const std::filesystem::path& target,
                                                 std::vector<char>& buffer);

}  // namespace frostmarch
