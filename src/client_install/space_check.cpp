#include "client_install/space_check.hpp"

#include <cstdio>
#include <string>

#include "client_install/client_files.hpp"
#include "client_install/client_manifest.hpp"
#include "config/game_folder.hpp"
#include "config/launcher_config.hpp"
#include "core/files.hpp"
#include "core/system_failure.hpp"
#include "net/segmented_download.hpp"
#include "platform/binary_file.hpp"

namespace frostmarch {
namespace {

// A size for players: "734.0 MB", "1.50 GB".
std::string size_text(std::uint64_t bytes) {
  constexpr double kMiB = 1024.0 * 1024.0;
  constexpr double kGiB = kMiB * 1024.0;
  char text[32];
  if (static_cast<double>(bytes) >= kGiB) {
    std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / kGiB);
  } else {
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / kMiB);
  }
  return text;
}

// Whether the launcher may write in the game folder, asked of the system by making and removing a
// file there (under a name of the launcher's own, which nothing from the CDN may take): a read-only
// drive or a folder the player's user may not change is told before the download is asked for, not
// only once it fails.
Status check_folder_writable(const std::filesystem::path& game_folder) {
  const auto probe = game_folder / "frostmarch-write-check.tmp-probe";
  auto file = OutputFile::create(probe);
  if (!file) return about_path(game_folder, std::move(file).take_error());
  (void)file->close();
  std::error_code ignored;
  std::filesystem::remove(probe, ignored);
  return {};
}

}  // namespace

std::uint64_t bytes_needed_for_install(std::uint64_t archive_size, std::uint64_t archive_bytes_on_disk) {
  const std::uint64_t missing = archive_bytes_on_disk < archive_size ? archive_size - archive_bytes_on_disk : 0;
  return missing + archive_size;
}

Status check_space_for_install(const Platform& platform, const std::filesystem::path& game_folder,
                               std::optional<std::uint64_t> archive_size, std::uint64_t archive_bytes_on_disk) {
  if (!archive_size) return {};
  const auto free = platform.free_space(game_folder);
  if (!free) return {};
  const std::uint64_t needed = bytes_needed_for_install(*archive_size, archive_bytes_on_disk);
  if (*free >= needed) return {};
  return at_place(make_error("Not enough free space for the game in " + game_folder.string() + ": it needs " +
                    size_text(needed) + " (the download and the unpacked files) and " + size_text(*free) +
                    " are free. Free some space on that drive, or move the launcher to a folder on a drive with more room, then try again.",
                    ErrorKind::TooLittleSpace),
                  utf8_text(game_folder));
}

Result<nlohmann::json> install_space_report(const Platform& platform) {
  auto game_folder = locate_game_folder(platform);
  if (!game_folder) return std::move(game_folder).take_error();
  if (auto writable = check_folder_writable(*game_folder); !writable) return std::move(writable).take_error();
  nlohmann::json report = {{"archive_bytes", nullptr}, {"free_bytes", nullptr}, {"needed_bytes", nullptr}};
  if (auto free = platform.free_space(*game_folder)) report["free_bytes"] = *free;
  auto manifest = fetch_client_manifest(load_launcher_config(platform), DownloadKind::Full);
  if (!manifest) return std::move(manifest).take_error();
  if (!manifest->sizeBytes) return report;
  const std::uint64_t on_disk = downloaded_bytes(client_archive_path(*game_folder)).value_or(0);
  report["archive_bytes"] = *manifest->sizeBytes;
  report["needed_bytes"] = bytes_needed_for_install(*manifest->sizeBytes, on_disk);
  return report;
}

}  // namespace frostmarch
