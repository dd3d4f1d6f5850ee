#pragma once
// The launcher release announced on the CDN (launcher/latest.json) and the version comparison
// that decides whether it is newer than the running launcher.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "config/launcher_config.hpp"
#include "core/result.hpp"
#include "core/strict_json.hpp"

namespace frostmarch {

struct LauncherManifest {
  std::string version;
  std::string file;  // CDN key of the new executable
  std::optional<std::string> releaseDate;
  static Result<LauncherManifest> read(const json::Object& object);
};

Result<LauncherManifest> fetch_launcher_manifest(const LauncherConfig& config);

// Dotted-number comparison: blanks around and leading lower-case 'v's dropped, each '.'-piece read
// as an unsigned 32-bit number (anything else counts as 0), missing pieces count as 0.
bool is_newer_version(std::string_view candidate, std::string_view current);

// {"available", "file", "remote_version"} for the announced release, or the fetch's error text; for
// an available release also "size_bytes", the size its statement gives, when the statement can be
// read (shown before the download only: the update checks the statement's signature before use).
Result<nlohmann::json> check_launcher_update(const LauncherConfig& config);

}  // namespace frostmarch
