/*
 * Gathers what the page shows about the installation into one JSON object: the folder, versions,
 * configured addresses and the state of the patches or of a client download. get_app_info locates
 * the folder first, and failing to do so is the one error it returns. Whether the game is
 * installed then picks one of two checks: patch status for an installed game, otherwise the search
 * for a partly downloaded archive. The side not taken keeps its default values.
 */
#include "config/app_info.hpp"

#include <algorithm>
#include <system_error>

#include "build_config.hpp"
#include "cdn/transfer.hpp"
#include "core/files.hpp"
#include "config/game_folder.hpp"
#include "config/launcher_config.hpp"
#include "core/utf8.hpp"
#include "patches/manifest.hpp"
#include "patches/patch_status.hpp"

namespace frostmarch {
namespace {

// Nothing when the path is missing or cannot be examined, 0 for an entry that is not a regular
// file, otherwise its size.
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
  // On POSIX systems a path is raw bytes that need not be UTF-8, and nlohmann::json by default
  // throws when it dumps such a string.
  const auto native = folder.u8string();
  std::string_view bytes(reinterpret_cast<const char*>(native.data()), native.size());
  std::string text;
  while (!bytes.empty()) {
    const std::size_t length = utf8_sequence_length(bytes);
    text += length == 0 ? std::string_view("\xEF\xBF\xBD") : bytes.substr(0, length);
    // A length of 0 marks a bad byte; stepping over at least one byte keeps the loop moving. The
    // bytes 41 FF 42 come out as A, U+FFFD, B.
    bytes.remove_prefix(std::max<std::size_t>(length, 1));
  }
  return text;
}

// The kind written by the client download commands: "test", or "full" for anything else.
std::string download_kind(const std::filesystem::path& marker) {
  const auto text = read_whole_file(marker);
  if (!text) return "full";
  const auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  const auto first = std::find_if_not(text->begin(), text->end(), is_blank);
  // base() of the reverse search points one past the last non-blank character. In blank-only text
  // first is the end and last the beginning, so the word stays empty and the kind is "full". "
  // Test\n" gives "test".
  const auto last = std::find_if_not(text->rbegin(), text->rend(), is_blank).base();
  std::string word = first < last ? std::string(first, last) : std::string();
  std::transform(word.begin(), word.end(), word.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return word == "test" ? "test" : "full";
}

// sizeBytes of the client descriptor; 0 on any failure on the way.
std::uint64_t expected_archive_size(const LauncherConfig& config, const std::string& descriptor_key) {
  auto descriptor = fetch_json_object(config.cdnBaseUrl, descriptor_key);
  if (!descriptor) return 0;
  auto size = descriptor->optional_u64("sizeBytes");
  // A failed read and an empty optional both count as an unknown size.
  if (!size || !size->has_value()) return 0;
  return **size;
}

nlohmann::json partial_client_download(const std::filesystem::path& game_folder, const LauncherConfig& config) {
  const nlohmann::json none = {{"has_partial_client_download", false}};
  const auto cache = game_folder / "Cache" / "WL";
  if (!file_length(cache / "client.zip")) return none;

  const std::string kind = download_kind(cache / "client.zip.manifest");
  const std::uint64_t total =
      expected_archive_size(config, kind == "test" ? config.clientTestManifestKey : config.clientManifestKey);
  // Measured after the descriptor fetch, so the length is current; 0 if the archive has gone since
  // the first check.
  const std::uint64_t bytes = file_length(cache / "client.zip").value_or(0);
  // A total of 0 means the size is unknown, so the archive counts as partial whatever its length.
  // With a total of 1000, 999 bytes are partial and 1000 are not.
  if (total != 0 && bytes >= total) return none;  // complete: the next download command unpacks it
  return {{"has_partial_client_download", true},
          {"partial_download_bytes", bytes},
          {"partial_download_total", total},
          {"partial_download_type", kind}};
}

}  // namespace

Result<nlohmann::json> get_app_info(const Platform& platform) {
  auto game_folder = locate_game_folder(platform);
  if (!game_folder) return std::move(game_folder).take_error();
  const std::filesystem::path& folder = *game_folder;

  const Manifest manifest = load_manifest(folder);
  const bool installed = is_wow_installed(folder);
  const LauncherConfig config = load_launcher_config(platform);

  nlohmann::json partial = {{"has_partial_client_download", false}};
  PatchStatus patches;
  if (installed) {
    patches = check_patch_status(folder, config);
  } else {
    partial = partial_client_download(folder, config);
  }
  return nlohmann::json{
      {"bug_report_url", config.bugReportUrl},
      {"client_version", manifest.version},
      {"game_root", folder_text(folder)},
      {"launcher_version", build::kLauncherVersion},
      {"partial_client_download", std::move(partial)},
      {"patch_latest_version", patches.latest_version ? nlohmann::json(*patches.latest_version) : nlohmann::json(nullptr)},
      {"patch_update_available", patches.update_available},
      {"realmlist", config.realmlist},
      {"website_url", config.websiteUrl},
      {"wow_installed", installed},
  };
}

std::vector<CommandSpec> app_info_commands() {
  return {{"get_app_info", {}, [](const CommandContext& context, const CommandArgs&) { return get_app_info(context.platform); }}};
}

}  // namespace frostmarch
