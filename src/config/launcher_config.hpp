#pragma once
// The six values that say where the server lives: built-in defaults, then the environment
// (WOW_LAUNCHER_CDN, WOW_LAUNCHER_REALMLIST), then config.json beside the executable.
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "platform/platform.hpp"

namespace frostmarch {

// The most connections one download may use.
inline constexpr unsigned kMaxDownloadConnections = 16;

struct LauncherConfig {
  std::string cdnBaseUrl, realmlist, clientManifestKey, clientTestManifestKey, websiteUrl, bugReportUrl;
  // Connections that fetch the client archive at once when the CDN serves byte ranges; config.json's
  // downloadConnections, 1 to kMaxDownloadConnections.
  unsigned downloadConnections = 4;
};

// The built-in defaults with the two environment overrides applied.
LauncherConfig default_launcher_config(const Platform& platform);

// Reads config.json's text as record ConfigFile and lays its string values over `base`; the reader's
// error text when the text is not one object, a listed key is neither string nor null, or repeats.
// downloadConnections is taken when it is a whole number from 1 to kMaxDownloadConnections and
// passed over otherwise, without discarding the other keys.
Result<LauncherConfig> overlay_config_file(LauncherConfig base, std::string_view text);

// Never fails: a missing, unreadable or invalid config.json leaves the lower levels' values.
// Reads the file and environment afresh on every call.
LauncherConfig load_launcher_config(const Platform& platform);

}  // namespace frostmarch
