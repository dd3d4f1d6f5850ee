#pragma once
// The six values that say where the server lives: built-in defaults, then the environment
// (WOW_LAUNCHER_CDN, WOW_LAUNCHER_REALMLIST), then config.json beside the executable.
#include <optional>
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

// What config.json says, record ConfigFile: each of the six keys it gives as a string, and
// downloadConnections when it is a whole number from 1 to kMaxDownloadConnections (any other value
// of that one key is passed over without discarding the other keys).
struct ConfigFile {
  std::optional<std::string> cdnBaseUrl, realmlist, clientManifestKey, clientTestManifestKey, websiteUrl, bugReportUrl;
  std::optional<unsigned> downloadConnections;
};

// Whether the launcher reads this key of config.json (the six, and downloadConnections); others
// are passed over. Keys are case-sensitive.
bool is_config_file_key(std::string_view key);

// The launcher's verdict on config.json's text. The error is the reader's text with its line and
// column when the text is not one object, a listed key is neither string nor null, or repeats, and
// "not UTF-8 text" when it is not UTF-8. The operator tool gives the same verdict.
Result<ConfigFile> parse_config_file(std::string_view text);

// The file's values laid over `base`.
LauncherConfig apply_config_file(LauncherConfig base, const ConfigFile& file);

// parse_config_file and apply_config_file in one.
Result<LauncherConfig> overlay_config_file(LauncherConfig base, std::string_view text);

// The configuration, and why config.json was passed over when it exists but could not be used
// ("config.json: trailing comma at line 3 column 1"); nullopt when it was taken or is absent.
struct LoadedLauncherConfig {
  LauncherConfig values;
  std::optional<std::string> file_error;
};
LoadedLauncherConfig load_launcher_config_with_verdict(const Platform& platform);

// Never fails: a missing, unreadable or invalid config.json leaves the lower levels' values.
// Reads the file and environment afresh on every call.
LauncherConfig load_launcher_config(const Platform& platform);

}  // namespace frostmarch
