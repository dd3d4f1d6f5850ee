#pragma once
// The launcher's folders in the player's profile, named as each system names them:
//   - settings (window state, preferences): $XDG_CONFIG_HOME or ~/.config, on Windows the local
//     application data folder; then <app id>;
//   - the log: $XDG_STATE_HOME or ~/.local/state, on Windows the local application data folder;
//     then <app id>/logs.
// An XDG variable counts only when it names an absolute path, as the XDG rules say.
#include <filesystem>

#include "core/result.hpp"
#include "platform/platform.hpp"

namespace frostmarch {

// Fails when the system names no folder for this user's settings.
Result<std::filesystem::path> user_settings_folder(const Platform& platform);

// Fails when the system names no folder for this user's files.
Result<std::filesystem::path> launcher_log_folder(const Platform& platform);

}  // namespace frostmarch
