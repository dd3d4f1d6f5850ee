#pragma once
// The player's own launcher preferences, kept per user beside the window state
// (<user config folder>/<app id>/launcher-preferences.json; on Windows under the local application
// data folder), never in the game folder's config.json, which is the operator's. The file is one
// strict JSON object, for example {"downloadLimit": 5000000, "connections": 4, "afterLaunch": "stay"};
// members the launcher does not know are passed over.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "config/launcher_config.hpp"
#include "core/result.hpp"
#include "platform/platform.hpp"

namespace frostmarch {

// What the launcher's window does once the game has started.
enum class AfterLaunch { Stay, Minimise, Close };

// The slowest limit a player may set: 1 KB/s. Anything slower would look like a stalled server.
inline constexpr std::uint64_t kSlowestDownloadLimit = 1000;
// The most connections a player may ask for.
inline constexpr unsigned kMostPreferredConnections = 8;
// A preferences file larger than this is not read.
inline constexpr std::uint64_t kMaxPreferencesBytes = 64 * 1024;

struct LauncherPreferences {
  std::optional<std::uint64_t> downloadLimit;  // bytes per second for all downloads together; none: no limit
  std::optional<unsigned> connections;         // 1 to 8; none: the operator's downloadConnections
  AfterLaunch afterLaunch = AfterLaunch::Stay;
};

// "stay", "minimise", "close": the names in the file and on the bridge.
std::string_view after_launch_name(AfterLaunch after_launch);
std::optional<AfterLaunch> after_launch_named(std::string_view name);

// The file's text as preferences; a text that does not hold valid ones fails with the reason
// (a member of the wrong type or out of range fails the whole file).
Result<LauncherPreferences> parse_launcher_preferences(std::string_view text);
std::string launcher_preferences_text(const LauncherPreferences& preferences);

// The connections a several-connection download uses: the player's choice, else the operator's
// downloadConnections kept within the player's range.
unsigned preferred_connections(const LauncherPreferences& preferences, const LauncherConfig& config);

// Where the file is; fails when the system names no folder for the user's settings.
Result<std::filesystem::path> launcher_preferences_file(const Platform& platform);

// The player's preferences. No file gives the defaults; a damaged or unreadable one gives the
// defaults too, and its reason goes to the log.
LauncherPreferences load_launcher_preferences(const Platform& platform);

// load_launcher_preferences, with the download limit handed to the downloads' shared budget
// (core/byte_budget.hpp). Every download job calls it as it starts, so that a download started,
// resumed or continued after a restart keeps to the player's limit.
LauncherPreferences follow_launcher_preferences(const Platform& platform);

// Writes the file through a temporary file and a rename, creating its folder when missing.
Status save_launcher_preferences(const Platform& platform, const LauncherPreferences& preferences);

}  // namespace frostmarch
