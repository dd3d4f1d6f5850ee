#pragma once
// The launcher's folders in the player's profile: <local application data>/<app id>/<name>, where
// the browser window's profile, the WebView2 window's data and the window state live.
#include <filesystem>
#include <string>

#include "core/result.hpp"

namespace frostmarch {

Result<std::filesystem::path> launcher_data_folder(const std::string& app_id);

}  // namespace frostmarch
