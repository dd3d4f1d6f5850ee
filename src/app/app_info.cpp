/*
 * Gathers what the page needs to know about the launcher and the game folder into one JSON reply.
 * The folder is located first, and failing that is the one error returned; a rejected settings
 * file or an unavailable client descriptor only changes values in the reply. Whether the game is
 * installed then decides between checking its patches and looking for an unfinished client
 * download.
 */
#include "app/app_info.hpp"

#include <system_error>

#include "build_config.hpp"
#include "client_install/client_files.hpp"
#include "commands/names.hpp"
#include "net/segmented_download.hpp"
#include "net/transfer.hpp"
#include "config/game_folder.hpp"
#include "config/launcher_config.hpp"
#include "core/files.hpp"
#include "core/log.hpp"
#include "core/utf8.hpp"
#include "patches/manifest.hpp"
#include "patches/patch_status.hpp"

namespace frostmarch {
namespace {

// Nothing is returned for a path that is missing or cannot be examined, while something other than
// a regular file, such as a directory, counts as existing with length 0.
std::optional<std::uint64_t> file_length(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return std::nullopt;
  if (!std::filesystem::is_regular_file(status)) return 0;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  return size;
}

// The folder as text, with U+FFFD for every byte that is not part of well-formed UTF-8.
std::string folder_text(const std::filesystem::path& folder) {
  // By default nlohmann::json throws when dumping a string that is not valid UTF-8, so an oddly
  // named folder would otherwise make the reply impossible to serialise.
  return replace_invalid_utf8(utf8_text(folder));
}

// sizeBytes of the client descriptor; 0 on any failure on the way.
std::uint64_t expected_archive_size(const LauncherConfig& config, const std::string& descriptor_key) {
  auto descriptor = fetch_json_object(config.cdnBaseUrl, descriptor_key);
  if (!descriptor) return 0;
  auto size = descriptor->optional_u64("sizeBytes");
  if (!size || !size->has_value()) return 0;
  return **size;
}

struct ClientDownloadState {
  nlohmann::json partial = {{"has_partial_client_download", false}};
  // The archive is complete and its installation started, but it stopped before its end.
  bool install_interrupted = false;
};

// Without an archive on disk this returns early, before the descriptor is fetched, so a fresh
// folder costs no network request.
ClientDownloadState client_download_state(const std::filesystem::path& game_folder, const LauncherConfig& config) {
  ClientDownloadState state;
  const auto archive_length = file_length(client_archive_path(game_folder));
  if (!archive_length) return state;

  const DownloadKind kind = read_download_kind(game_folder);
  // The test and regular clients have separate descriptors, so the recorded kind must be read
  // first for the total to belong to this archive.
  const std::uint64_t total = expected_archive_size(
      config, kind == DownloadKind::Test ? config.clientTestManifestKey : config.clientManifestKey);
  // A download over several connections may hold gaps: its record says what is there.
  const std::uint64_t bytes = downloaded_bytes(client_archive_path(game_folder)).value_or(*archive_length);
  // A total of 0 means the size is unknown, so the download is still reported as partial, with
  // total 0. With a total of 1000, 999 bytes are partial, but 1000 leave the partial flag false
  // and only the interrupted installation is looked at.
  if (total != 0 && bytes >= total) {  // complete: the next download command verifies and unpacks it
    state.install_interrupted = client_install_unfinished(game_folder);
    return state;
  }
  state.partial = {{"has_partial_client_download", true},
                   {"partial_download_bytes", bytes},
                   {"partial_download_total", total},
                   {"partial_download_type", marker_text(kind)}};
  return state;
}

}  // namespace

Result<nlohmann::json> get_app_info(const Platform& platform) {
  auto game_folder = locate_game_folder(platform);
  if (!game_folder) return std::move(game_folder).take_error();
  const std::filesystem::path& folder = *game_folder;

  const Manifest manifest = load_manifest(folder);
  const bool installed = is_wow_installed(folder);
  const LoadedLauncherConfig loaded_config = load_launcher_config_with_verdict(platform);
  const LauncherConfig& config = loaded_config.values;
  if (loaded_config.file_error) log_problem("settings file passed over: " + *loaded_config.file_error);

  // Only one of these is filled in below; the other keeps its defaults, so the reply has the same
  // keys whether or not the game is installed.
  ClientDownloadState download;
  PatchStatus patches;
  if (installed) {
    patches = check_patch_status(folder, config);
  } else {
    download = client_download_state(folder, config);
  }
  return nlohmann::json{
      {"bug_report_url", config.bugReportUrl},
      {"client_install_interrupted", download.install_interrupted},
      {"client_version", manifest.version},
      {"config_file_error", loaded_config.file_error ? nlohmann::json(*loaded_config.file_error) : nlohmann::json(nullptr)},
      {"game_root", folder_text(folder)},
      {"launcher_version", build::kLauncherVersion},
      {"partial_client_download", std::move(download.partial)},
      {"patch_latest_version", patches.latest_version ? nlohmann::json(*patches.latest_version) : nlohmann::json(nullptr)},
      {"patch_update_available", patches.update_available},
      {"realmlist", config.realmlist},
      {"website_url", config.websiteUrl},
      {"wow_installed", installed},
  };
}

std::vector<CommandSpec> app_info_commands() {
  return {{names::command::kGetAppInfo, {}, [](const CommandContext& context, const CommandArgs&) { return get_app_info(context.platform); }}};
}

}  // namespace frostmarch
