#pragma once
// Whoever changes the game folder (the client's download, unpacking and repair, patches, the game's
// settings and realm list, the launcher's own update) holds its writer lock for as long as it does,
// so that two launchers (two windows, a window and the command-line tool) never write one folder at
// once. The second one is refused at once with its feature's busy text and changes nothing.
#include <filesystem>
#include <string_view>

#include "core/result.hpp"
#include "platform/folder_lock.hpp"

namespace frostmarch {

// What a player sees when the game's files are being changed already (by patches or otherwise).
inline constexpr std::string_view kGameBeingUpdated = "The game is already being updated.";

// The lock file, in the launcher's own download folder Cache/WL.
std::filesystem::path folder_lock_path(const std::filesystem::path& game_folder);

// The lock file a launcher window holds for as long as it shows the folder, so that a second
// launcher started on the folder knows that one is open.
std::filesystem::path window_lock_path(const std::filesystem::path& game_folder);

// The folder's writer lock, or an ErrorKind::Busy error with `busy_text` while another holder has
// it; the system's text when the lock file cannot be made (Cache/WL cannot be created, say).
Result<FolderLock> take_game_folder(const std::filesystem::path& game_folder, std::string_view busy_text);

}  // namespace frostmarch
