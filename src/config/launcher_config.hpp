#pragma once
// The six values that say where the server lives: built-in defaults, then the environment
// (WOW_LAUNCHER_CDN, WOW_LAUNCHER_REALMLIST), then config.json beside the executable.
#include <string>

#include "platform/platform.hpp"

namespace frostmarch {

struct LauncherConfig {
  std::string cdnBaseUrl, realmlist, clientManifestKey, clientTestManifestKey, websiteUrl, bugReportUrl;
};

// Never fails: a missing, unreadable or invalid config.json leaves the lower levels' values.
// Reads the file and environment afresh on every call.
LauncherConfig load_launcher_config(const Platform& platform);

}  // namespace frostmarch
