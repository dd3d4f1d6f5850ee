/*
 * Joins two sources: the manifest decides which files are returned, and the remote list only helps
 * to place them. An unreadable list therefore changes destinations at most, never the number of
 * paths.
 */
#include "patches/patched_files.hpp"

#include <map>
#include <optional>
#include <string>

#include "patches/destination.hpp"
#include "patches/manifest.hpp"
#include "patches/remote_version.hpp"

namespace frostmarch {

std::vector<std::filesystem::path> patched_file_paths(const LauncherConfig& config,
                                                      const std::filesystem::path& game_folder) {
  const Manifest manifest = load_manifest(game_folder);
  // Returns before the list is fetched, so an empty manifest costs no network request.
  if (manifest.files.empty()) return {};
  // Newest release first: a name listed again later keeps its newest destination.
  std::map<std::string, std::optional<std::string>, std::less<>> destinations;
  if (auto remote = fetch_remote_versions(config)) {
    for (const VersionEntry& release : remote->versions) {
      // try_emplace also keeps an absent dest: an older release's dest does not fill it in.
      for (const VersionFile& file : release.files) destinations.try_emplace(file.name, file.dest);
    }
  }
  std::vector<std::filesystem::path> paths;
  for (const auto& [name, state] : manifest.files) {
    const auto listed = destinations.find(name);
    paths.push_back(resolve_patch_destination(game_folder, name, listed == destinations.end() ? std::nullopt : listed->second));
  }
  return paths;
}

}  // namespace frostmarch
