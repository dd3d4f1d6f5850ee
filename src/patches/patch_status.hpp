#pragma once
// Whether the game folder lacks files of the newest patch release, for the application info report.
#include <filesystem>
#include <optional>
#include <string>

#include "config/launcher_config.hpp"

namespace frostmarch {

struct PatchStatus {
  bool update_available = false;
  std::optional<std::string> latest_version;
};

// Never fails: an unreachable CDN or an unreadable list means no update.
PatchStatus check_patch_status(const std::filesystem::path& game_folder, const LauncherConfig& config);

}  // namespace frostmarch
