#pragma once
// Where a listed patch file goes in the game folder, and whether it still has to be fetched.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace frostmarch {

// Where a listed file goes below the game folder, as written: `dest` when the list gives one, else
// the place made from `name` ("Data/", its locale folder, its last component). Either separator may
// separate components, and separators at its start count for nothing.
std::string patch_destination_below(std::string_view name, const std::optional<std::string>& dest);

// The game folder joined with patch_destination_below, built with the native separator. Pure;
// touches no file. The result is not confined (see is_inside_game_folder in
// platform/folder_confinement.hpp) and its names are not judged (see core/portable_path.hpp).
std::filesystem::path resolve_patch_destination(const std::filesystem::path& game_folder, std::string_view name,
                                                const std::optional<std::string>& dest);

// True when the path is missing, its metadata cannot be read, or it is empty.
bool needs_download(const std::filesystem::path& path);

}  // namespace frostmarch
