/*
 * Works out the folders for the launcher's settings and log from environment variables; it only
 * builds paths and creates nothing. Both public functions ask one helper for the base folder and
 * append the app id to it.
 */
#include "config/user_folders.hpp"

#include <optional>
#include <string>

#include "build_config.hpp"
#include "core/files.hpp"

namespace frostmarch {
namespace {

// The folder of an XDG variable, else `fallback` below the home folder; on Windows the local
// application data folder for both.
std::optional<std::filesystem::path> profile_folder(const Platform& platform, [[maybe_unused]] const std::string& xdg_variable,
                                                    [[maybe_unused]] const std::filesystem::path& fallback) {
#ifdef _WIN32
  // Here the settings and the log share one base folder; the log's own subfolder keeps them apart.
  const auto local = platform.environment("LOCALAPPDATA");
  if (local && !local->empty()) return utf8_path(*local);
#else
  const auto named = platform.environment(xdg_variable);
  // An empty or relative value falls through to the home folder: XDG_CONFIG_HOME=conf with
  // HOME=/home/player gives /home/player/.config.
  if (named && !named->empty() && utf8_path(*named).is_absolute()) return utf8_path(*named);
  const auto home = platform.environment("HOME");
  if (home && !home->empty()) return utf8_path(*home) / fallback;
#endif
  return std::nullopt;
}

}  // namespace

Result<std::filesystem::path> user_settings_folder(const Platform& platform) {
  const auto folder = profile_folder(platform, "XDG_CONFIG_HOME", ".config");
  if (!folder) return make_error("the system names no folder for this user's settings");
  return *folder / build::kAppId;
}

Result<std::filesystem::path> launcher_log_folder(const Platform& platform) {
  const auto folder = profile_folder(platform, "XDG_STATE_HOME", std::filesystem::path(".local") / "state");
  if (!folder) return make_error("the system names no folder for this user's files");
  return *folder / build::kAppId / "logs";
}

}  // namespace frostmarch
