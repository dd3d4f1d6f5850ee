#pragma once
// Where an archive entry may land: only plain relative paths inside the game folder.
#include <filesystem>
#include <optional>
#include <string_view>

namespace frostmarch {

// The entry name as a relative path, "/" and backslash both separating folders; nullopt when the
// name is not a plain relative path (absolute, a leading separator, a drive or device prefix, a
// ".." component, an embedded NUL, or nothing at all).
std::optional<std::filesystem::path> entry_relative_path(std::string_view name);

// True when `target`, with every link on its way resolved, stays inside `game_folder`.
bool stays_inside(const std::filesystem::path& game_folder, const std::filesystem::path& target);

}  // namespace frostmarch
