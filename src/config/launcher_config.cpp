#include "config/launcher_config.hpp"

#include "build_config.hpp"
#include "config/game_folder.hpp"
#include "core/files.hpp"
#include "core/strict_json.hpp"
#include "core/utf8.hpp"

namespace frostmarch {

namespace {

struct FileKey {
  const char* name;
  std::string LauncherConfig::*field;
};

constexpr FileKey kFileKeys[] = {
    {"cdnBaseUrl", &LauncherConfig::cdnBaseUrl},
    {"realmlist", &LauncherConfig::realmlist},
    {"clientManifestKey", &LauncherConfig::clientManifestKey},
    {"clientTestManifestKey", &LauncherConfig::clientTestManifestKey},
    {"websiteUrl", &LauncherConfig::websiteUrl},
    {"bugReportUrl", &LauncherConfig::bugReportUrl},
};

}  // namespace

LauncherConfig default_launcher_config(const Platform& platform) {
  return {
      .cdnBaseUrl = platform.environment("WOW_LAUNCHER_CDN").value_or(build::kCdnBaseUrl),
      .realmlist = platform.environment("WOW_LAUNCHER_REALMLIST").value_or(build::kRealmlist),
      .clientManifestKey = "client/client.json",
      .clientTestManifestKey = "client/client-test.json",
      .websiteUrl = build::kWebsiteUrl,
      .bugReportUrl = build::kBugReportUrl,
  };
}

Result<LauncherConfig> overlay_config_file(LauncherConfig base, std::string_view text) {
  auto object = json::parse_object(text);
  if (!object) return std::move(object).take_error();
  // Every key is checked before any is taken: one bad key discards the whole file.
  LauncherConfig result = base;
  for (const FileKey& key : kFileKeys) {
    auto value = object->optional_string(key.name);
    if (!value) return std::move(value).take_error();
    if (*value) result.*key.field = **value;
  }
  auto connections = object->optional_u64("downloadConnections");
  if (connections && *connections && **connections >= 1 && **connections <= kMaxDownloadConnections) {
    result.downloadConnections = static_cast<unsigned>(**connections);
  }
  return result;
}

LauncherConfig load_launcher_config(const Platform& platform) {
  auto folder = locate_game_folder(platform);
  auto path = (folder ? *folder : std::filesystem::path(".")) / "config.json";
  LauncherConfig defaults = default_launcher_config(platform);
  auto text = read_whole_file(path);
  if (!text || !is_valid_utf8(*text)) return defaults;
  auto loaded = overlay_config_file(defaults, *text);
  return loaded ? *loaded : defaults;
}

}  // namespace frostmarch
