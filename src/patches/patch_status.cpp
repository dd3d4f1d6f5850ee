#include "patches/patch_status.hpp"

#include <algorithm>

#include "patches/patch_plan.hpp"
#include "patches/remote_version.hpp"

namespace frostmarch {

PatchStatus check_patch_status(const std::filesystem::path& game_folder, const LauncherConfig& config) {
  const auto remote = fetch_remote_versions(config);
  if (!remote || remote->versions.empty()) return {};
  DigestMemo digests = DigestMemo::load(game_folder);
  const auto plan = plan_patch_files(game_folder, remote->versions.front(), load_manifest(game_folder), digests);
  digests.save();
  // A file a folder stands in for is due as well: the installer then names the folder.
  const bool any_due = std::any_of(plan.begin(), plan.end(), [](const PlannedPatchFile& file) {
    return file.state == PatchFileState::Missing || file.state == PatchFileState::Blocked;
  });
  if (!any_due) return {};
  // The label is taken from a fresh copy of the list, asked for only once an update is known to be due.
  const auto latest = fetch_remote_versions(config);
  if (!latest || latest->versions.empty()) return {true, std::nullopt};
  return {true, latest->versions.front().version};
}

}  // namespace frostmarch
