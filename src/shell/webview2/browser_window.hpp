#pragma once
// Shows the launcher's page in a browser window when the launcher cannot show a window of its own:
// Microsoft Edge in app mode (a window with no tabs or address bar, and a profile folder of the
// launcher's own), which comes with Windows 10 and 11; else the player's default browser.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "platform/platform.hpp"

namespace frostmarch {

// msedge.exe as the system registers it (App Paths, per user then per machine), or in its usual
// installation folders; nothing when Edge is not there.
std::optional<std::filesystem::path> find_edge();

// Edge's arguments for an app window on `url` with its profile in `profile_folder`.
std::vector<std::string> edge_app_arguments(const std::string& url, const std::filesystem::path& profile_folder);

// <local application data>/<app id>/browser-window: where Edge keeps the app window's profile.
Result<std::filesystem::path> browser_window_profile_folder(const std::string& app_id);

// Opens `url` in an Edge app window, or in the default browser when Edge is missing or will not start.
Status open_browser_window(Platform& platform, const std::string& url, const std::string& app_id);

}  // namespace frostmarch
