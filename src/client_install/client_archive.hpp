#pragma once
// The downloaded client archive: its digest check and its unpacking into the game folder.
#include <filesystem>
#include <optional>
#include <string>

#include "commands/event_sink.hpp"
#include "core/result.hpp"

namespace frostmarch {

// Compares the archive's SHA-256 with the expected digest (either case). `known_digest` is the
// digest computed while the archive was downloaded; without it the file is read again. On a
// mismatch the archive is deleted and the text names both digests.
Status verify_client_archive(const std::filesystem::path& game_folder, const std::string& expected,
                             const std::optional<std::string>& known_digest = std::nullopt);

// Unpacks every entry in central-directory order, sending "client-extract-progress" before the
// first entry and after each one. Entries whose names leave the game folder are skipped; every
// entry is written as a plain file or folder.
Status extract_client_archive(const std::filesystem::path& game_folder, EventSink& events);

}  // namespace frostmarch
