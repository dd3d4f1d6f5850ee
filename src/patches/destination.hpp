#pragma once
// Where a listed patch file goes in the game folder, and whether it still has to be fetched.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace frostmarch {

// Pure; touches no file. Both '/' and '\' separate components in name and dest on every system;
// the result is built with the native separator. The result is not confined: see
// is_inside_game_folder (platform/folder_confinement.hpp).
std::filesystem::path resolve_patch_destination(const std::filesystem::path& game_folder, std::string_view name,
                                                const std::optional<std::string>& dest);

// True when the path is missing, its metadata cannot be read, or it is empty.
bool needs_download(const std::filesystem::path& path);

}  // namespace frostmarch
