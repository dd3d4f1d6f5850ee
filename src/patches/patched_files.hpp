#pragma once
// The files patch installations placed in the game folder, as manifest.json records them.
#include <filesystem>
#include <vector>

#include "config/launcher_config.hpp"

namespace frostmarch {

// Each file named in manifest.json at its destination: the `dest` the CDN's patch list gives for
// that name when the list can be read and names it, otherwise the destination the name implies.
std::vector<std::filesystem::path> patched_file_paths(const LauncherConfig& config,
                                                      const std::filesystem::path& game_folder);

}  // namespace frostmarch
