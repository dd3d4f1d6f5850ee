#pragma once
// The launcher's folders in the player's profile: <local application data>/<app id>/<name>, where
// the browser window's profile, the WebView2 window's data and the window state live.
#include <windows.h>
#include <shlobj.h>

#include <filesystem>
#include <string>

#include "core/result.hpp"

namespace frostmarch {

// A known folder of the player's (created when missing), such as FOLDERID_LocalAppData.
Result<std::filesystem::path> known_folder(REFKNOWNFOLDERID id);

Result<std::filesystem::path> launcher_data_folder(const std::string& app_id);

}  // namespace frostmarch
