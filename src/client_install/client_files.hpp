#pragma once
// The client download's files under the game folder, and the download-kind marker.
#include <filesystem>
#include <string_view>

#include "config/game_folder.hpp"

namespace frostmarch {

enum class DownloadKind { Full, Test };

// "full" or "test": the marker's exact content.
std::string_view marker_text(DownloadKind kind);

// The marker's meaning: surrounding white space trimmed and case ignored, "test" is the test kind;
// anything else, or a missing or unreadable marker, is the full kind.
DownloadKind read_download_kind(const std::filesystem::path& game_folder);

// Overwrites the marker with the kind; a failure is ignored.
void write_download_kind(const std::filesystem::path& game_folder, DownloadKind kind);

}  // namespace frostmarch
