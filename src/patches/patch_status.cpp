#include "patches/patch_status.hpp"

#include <algorithm>

#include "patches/destination.hpp"
#include "patches/remote_version.hpp"

namespace frostmarch {

PatchStatus check_patch_status(const std::filesystem::path& game_folder, const LauncherConfig& config) {
  const auto remote = fetch_remote_versions(config);
  if (!remote || remote->versions.empty()) return {};
  const auto& files = remote->versions.front().files;
  const bool any_missing = std::any_of(files.begin(), files.end(), [&](const VersionFile& file) {
    return needs_download(resolve_patch_destination(game_folder, file.name, file.dest));
  });
  if (!any_missing) return {};
  // The label is taken from a fresh copy of the list, asked for only once an update is known to be due.
  const auto latest = fetch_remote_versions(config);
  if (!latest || latest->versions.empty()) return {true, std::nullopt};
  return {true, latest->versions.front().version};
}

}  // namespace frostmarch
