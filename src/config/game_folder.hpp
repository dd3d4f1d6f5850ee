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

bool is_wow_installed(const std::filesystem::path& game_folder);

}  // namespace frostmarch
