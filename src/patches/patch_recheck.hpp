#pragma once
// Verify and repair's look at the patch files: each file of the newest release is read anew,
// whatever the launcher remembers of it, and compared with the size and digest the list states.
#include <filesystem>
#include <string>
#include <vector>

#include "config/launcher_config.hpp"

namespace frostmarch {

// The names of the newest release's files that are missing or whose bytes differ from what the
// list states. What was read replaces what the launcher remembered, so the patch status offers
// these files again and the next update fetches them. None when the list cannot be read.
std::vector<std::string> recheck_patch_files(const LauncherConfig& config, const std::filesystem::path& game_folder);

}  // namespace frostmarch
