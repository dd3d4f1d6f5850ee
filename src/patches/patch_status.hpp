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

// Never fails: an unreachable CDN or an unreadable list means no update. A listed file is read only
// when it changed since the launcher last read it (patches/digest_memo.hpp).
PatchStatus check_patch_status(const std::filesystem::path& game_folder, const LauncherConfig& config);

}  // namespace frostmarch
