#pragma once
// Where an archive entry may land: only plain relative paths inside the game folder (and there, see
// is_inside_game_folder in platform/folder_confinement.hpp).
#include <filesystem>
#include <optional>
#include <string_view>

namespace frostmarch {

// The entry name as a relative path, "/" and backslash both separating folders; nullopt when the
// name is not a plain relative path (absolute, a leading separator, a drive or device prefix, a
// ".." component, an embedded NUL, or nothing at all).
std::optional<std::filesystem::path> entry_relative_path(std::string_view name);

}  // namespace frostmarch
