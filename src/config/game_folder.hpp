#pragma once
// The game folder is the folder of the launcher's executable; the game counts as installed when
// it holds Wow.exe.
#include <filesystem>
#include <optional>

#include "core/result.hpp"
#include "platform/platform.hpp"

namespace frostmarch {

// The executable's parent as the system reports it (not canonicalised), or the system's error text,
// or "no parent dir".
Result<std::filesystem::path> locate_game_folder(const Platform& platform);

// The folder's entry named Wow.exe in any letter case, as Windows would find it; links are followed
// and an entry whose target cannot be read does not count. Any kind of entry counts (even a folder).
std::optional<std::filesystem::path> find_wow_exe(const std::filesystem::path& game_folder);

// Cache/WL, where the client archive is downloaded, and its two files: the archive and the
// download-kind marker. The marker is written when a client download starts and removed only once
// the last entry of the archive is in place.
inline std::filesystem::path client_download_folder(const std::filesystem::path& game_folder) {
  return game_folder / "Cache" / "WL";
}
inline std::filesystem::path client_archive_path(const std::filesystem::path& game_folder) {
  return client_download_folder(game_folder) / "client.zip";
}
inline std::filesystem::path client_marker_path(const std::filesystem::path& game_folder) {
  return client_download_folder(game_folder) / "client.zip.manifest";
}

// True while the download-kind marker is there: a client download or its unpacking has started
// and not finished.
bool client_install_unfinished(const std::filesystem::path& game_folder);

// Wow.exe is there. A download's marker does not change that: unpacking puts Wow.exe in place last,
// so a client download never leaves Wow.exe beside a half-unpacked client, and a Wow.exe beside a
// marker is a complete client (the download's last entry, or a client the player copied in after
// a paused or failed download). A download still running holds the folder's writer lock, so every
// writer that relies on this answer takes the lock first.
bool is_wow_installed(const std::filesystem::path& game_folder);

}  // namespace frostmarch
