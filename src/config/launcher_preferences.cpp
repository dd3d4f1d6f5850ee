/*
 * Turns the preferences into JSON text and back, and moves that text to and from one file in the
 * user's settings folder. Loading goes from the path through a bounded read to the parser; a
 * failure on the way is logged and answered with the defaults, so callers get usable values.
 * Saving goes the other way, and follow_launcher_preferences also hands the loaded limit to the
 * shared download budget.
 */
#include "config/launcher_preferences.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "config/user_folders.hpp"
#include "core/byte_budget.hpp"
#include "core/files.hpp"
#include "core/log.hpp"
#include "core/strict_json.hpp"
#include "core/system_failure.hpp"
#include "core/utf8.hpp"
#include "platform/file_replace.hpp"

namespace frostmarch {
namespace {

constexpr std::string_view kFileName = "launcher-preferences.json";
constexpr std::string_view kLimitKey = "downloadLimit";
constexpr std::string_view kConnectionsKey = "connections";
constexpr std::string_view kAfterLaunchKey = "afterLaunch";

// One table serves both directions, so the name that is written is the name that is read back.
struct NamedAfterLaunch {
  AfterLaunch value;
  std::string_view name;
};
constexpr NamedAfterLaunch kAfterLaunchNames[] = {
    {AfterLaunch::Stay, "stay"}, {AfterLaunch::Minimise, "minimise"}, {AfterLaunch::Close, "close"}};

// The file's bytes, refused unread when there are more than the launcher reads.
Result<std::string> read_bounded(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return read_whole_file(path);  // for the system's own reason
  // One byte beyond the limit is asked for: a file of exactly 65536 bytes passes, while a larger
  // one fills the buffer and is refused without reading the rest.
  std::string text(kMaxPreferencesBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A short file sets the end and fail bits, not the bad bit, so only a true read error goes on to
  // the second attempt and its reason.
  if (in.bad()) return read_whole_file(path);
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxPreferencesBytes) {
    return make_error("larger than " + std::to_string(kMaxPreferencesBytes / 1024) + " KiB, more than the launcher reads");
  }
  return text;
}

}  // namespace

std::string_view after_launch_name(AfterLaunch after_launch) {
  for (const auto& named : kAfterLaunchNames)
    if (named.value == after_launch) return named.name;
  return kAfterLaunchNames[0].name;
}

std::optional<AfterLaunch> after_launch_named(std::string_view name) {
  for (const auto& named : kAfterLaunchNames)
    if (named.name == name) return named.value;
  return std::nullopt;
}

Result<LauncherPreferences> parse_launcher_preferences(std::string_view text) {
  if (!is_valid_utf8(text)) return make_error("not UTF-8 text");
  auto object = json::parse_object(text);
  if (!object) return std::move(object).take_error();
  LauncherPreferences preferences;
  auto limit = object->optional_u64(kLimitKey);
  if (!limit) return std::move(limit).take_error();
  // The outer star opens the Result and the inner one the optional: an absent limit passes, 999 is
  // refused and 1000 is accepted.
  if (*limit && **limit < kSlowestDownloadLimit) {
    return make_error("`downloadLimit` below " + std::to_string(kSlowestDownloadLimit) + " bytes per second");
  }
  preferences.downloadLimit = *limit;
  auto connections = object->optional_u64(kConnectionsKey);
  if (!connections) return std::move(connections).take_error();
  // The range is checked on the 64-bit value, before the cast to unsigned could turn a huge number
  // into a small one.
  if (*connections && (**connections < 1 || **connections > kMostPreferredConnections)) {
    return make_error("`connections` outside 1 to " + std::to_string(kMostPreferredConnections));
  }
  if (*connections) preferences.connections = static_cast<unsigned>(**connections);
  auto after_launch = object->optional_string(kAfterLaunchKey);
  if (!after_launch) return std::move(after_launch).take_error();
  if (*after_launch) {
    auto named = after_launch_named(**after_launch);
    if (!named) return make_error("`afterLaunch` is none of \"stay\", \"minimise\", \"close\"");
    preferences.afterLaunch = *named;
  }
  return preferences;
}

std::string launcher_preferences_text(const LauncherPreferences& preferences) {
  nlohmann::json object = {
      {kLimitKey, preferences.downloadLimit ? nlohmann::json(*preferences.downloadLimit) : nlohmann::json(nullptr)},
      {kAfterLaunchKey, after_launch_name(preferences.afterLaunch)},
  };
  // Left out when unset, so that reading the text back gives no choice again and the operator's
  // number applies.
  if (preferences.connections) object[kConnectionsKey] = *preferences.connections;
  return object.dump(2) + "\n";
}

unsigned preferred_connections(const LauncherPreferences& preferences, const LauncherConfig& config) {
  if (preferences.connections) return *preferences.connections;
  // The operator may go up to 16 but the player's range ends at 8: a configured 12 gives 8, and 0
  // would give 1.
  return std::clamp(config.downloadConnections, 1u, kMostPreferredConnections);
}

Result<std::filesystem::path> launcher_preferences_file(const Platform& platform) {
  auto folder = user_settings_folder(platform);
  if (!folder) return std::move(folder).take_error();
  return *folder / kFileName;
}

LauncherPreferences load_launcher_preferences(const Platform& platform) {
  const auto path = launcher_preferences_file(platform);
  if (!path) {
    log_problem("launcher preferences: " + path.error());
    return {};
  }
  if (!metadata_readable(*path)) return {};  // never saved: the defaults, and nothing to say
  auto text = read_bounded(*path);
  // A read failure is carried over as a failed parse, so that both end in the one log line below.
  auto preferences = text ? parse_launcher_preferences(*text) : Result<LauncherPreferences>(std::move(text).take_error());
  if (!preferences) {
    log_problem(utf8_text(*path) + ": " + preferences.error() + "; the default preferences apply");
    return {};
  }
  return *preferences;
}

LauncherPreferences follow_launcher_preferences(const Platform& platform) {
  LauncherPreferences preferences = load_launcher_preferences(platform);
  // An empty limit is passed on too, which lifts one set by an earlier call.
  download_budget().set_limit(preferences.downloadLimit);
  return preferences;
}

Status save_launcher_preferences(const Platform& platform, const LauncherPreferences& preferences) {
  const auto path = launcher_preferences_file(platform);
  if (!path) return make_error(path.error());
  std::error_code error;
  std::filesystem::create_directories(path->parent_path(), error);
  if (error) return about_path(path->parent_path(), system_failure(error));
  return replace_file(*path, launcher_preferences_text(preferences));
}

}  // namespace frostmarch
