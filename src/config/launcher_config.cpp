/*
 * Builds the launcher's settings in levels: built-in values, two of which an environment variable
 * can replace, then what config.json in the game folder sets. The file is parsed into a ConfigFile
 * of optional fields, and apply_config_file lays the filled ones over the base. An unreadable or
 * rejected file does not fail the load: the lower levels are returned with the reason in
 * file_error, which load_launcher_config drops.
 */
#include "config/launcher_config.hpp"

#include "build_config.hpp"
#include "config/game_folder.hpp"
#include "core/files.hpp"
#include "core/strict_json.hpp"
#include "core/utf8.hpp"

namespace frostmarch {

namespace {

// Pairs a JSON key with the ConfigFile member it fills, so that parsing and is_config_file_key
// share one table. A new text setting needs a row here and a line in apply_config_file.
struct FileKey {
  const char* name;
  std::optional<std::string> ConfigFile::*field;
};

constexpr FileKey kFileKeys[] = {
    {"cdnBaseUrl", &ConfigFile::cdnBaseUrl},
    {"realmlist", &ConfigFile::realmlist},
    {"clientManifestKey", &ConfigFile::clientManifestKey},
    {"clientTestManifestKey", &ConfigFile::clientTestManifestKey},
    {"websiteUrl", &ConfigFile::websiteUrl},
    {"bugReportUrl", &ConfigFile::bugReportUrl},
};

constexpr std::string_view kFileName = "config.json";
constexpr std::string_view kConnectionsKey = "downloadConnections";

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

// The connection count is tested apart because it is a number and has no row in the table.
bool is_config_file_key(std::string_view key) {
  if (key == kConnectionsKey) return true;
  for (const FileKey& known : kFileKeys)
    if (key == known.name) return true;
  return false;
}

Result<ConfigFile> parse_config_file(std::string_view text) {
  if (!is_valid_utf8(text)) return make_error("not UTF-8 text");
  auto object = json::parse_object(text);
  if (!object) return std::move(object).take_error();
  // Every key is checked before any is taken: one bad key discards the whole file.
  ConfigFile file;
  for (const FileKey& key : kFileKeys) {
    auto value = object->optional_string(key.name);
    if (!value) return std::move(value).take_error();
    file.*key.field = std::move(value).value();
  }
  // Unlike the text keys, a bad count does not discard the file: it leaves the field empty and the
  // lower level's value stands. 0 is ignored, while 1 and kMaxDownloadConnections itself are
  // accepted. The range is checked on the 64-bit value, before the cast.
  auto connections = object->optional_u64(kConnectionsKey);
  if (connections && *connections && **connections >= 1 && **connections <= kMaxDownloadConnections) {
    file.downloadConnections = static_cast<unsigned>(**connections);
  }
  return file;
}

LauncherConfig apply_config_file(LauncherConfig base, const ConfigFile& file) {
  // These tests ask whether a field is present, not what it holds: a field with empty text still
  // replaces the base's value.
  if (file.cdnBaseUrl) base.cdnBaseUrl = *file.cdnBaseUrl;
  if (file.realmlist) base.realmlist = *file.realmlist;
  if (file.clientManifestKey) base.clientManifestKey = *file.clientManifestKey;
  if (file.clientTestManifestKey) base.clientTestManifestKey = *file.clientTestManifestKey;
  if (file.websiteUrl) base.websiteUrl = *file.websiteUrl;
  if (file.bugReportUrl) base.bugReportUrl = *file.bugReportUrl;
  if (file.downloadConnections) base.downloadConnections = *file.downloadConnections;
  return base;
}

Result<LauncherConfig> overlay_config_file(LauncherConfig base, std::string_view text) {
  auto file = parse_config_file(text);
  if (!file) return std::move(file).take_error();
  return apply_config_file(std::move(base), *file);
}

LoadedLauncherConfig load_launcher_config_with_verdict(const Platform& platform) {
  auto folder = locate_game_folder(platform);
  // When the executable's folder cannot be determined, the file is looked for in the working
  // directory.
  auto path = (folder ? *folder : std::filesystem::path(".")) / kFileName;
  LoadedLauncherConfig loaded{default_launcher_config(platform), std::nullopt};
  if (!metadata_readable(path)) return loaded;  // no file: the lower levels, and nothing to say
  auto text = read_whole_file(path);
  if (!text) {
    loaded.file_error = std::string(kFileName) + ": " + text.error();
    return loaded;
  }
  auto file = parse_config_file(*text);
  if (!file) {
    loaded.file_error = std::string(kFileName) + ": " + file.error();
    return loaded;
  }
  loaded.values = apply_config_file(std::move(loaded.values), *file);
  return loaded;
}

LauncherConfig load_launcher_config(const Platform& platform) {
  return load_launcher_config_with_verdict(platform).values;
}

}  // namespace frostmarch
