/*
 * Plans the newest release against the game folder with a digest memo begun anew, then returns the
 * names the plan calls missing; files refused or blocked are left out.
 */
#include "patches/patch_recheck.hpp"

#include "patches/digest_memo.hpp"
#include "patches/manifest.hpp"
#include "patches/patch_plan.hpp"
#include "patches/remote_version.hpp"

namespace frostmarch {

std::vector<std::string> recheck_patch_files(const LauncherConfig& config, const std::filesystem::path& game_folder) {
  const auto remote = fetch_remote_versions(config);
  if (!remote || remote->versions.empty()) return {};
  DigestMemo digests = DigestMemo::read_anew(game_folder);
  const auto plan = plan_patch_files(game_folder, remote->versions.front(), load_manifest(game_folder), digests);
  // Saved only after planning, which is what fills the memo with digests.
  digests.save();
  std::vector<std::string> due;
  for (const PlannedPatchFile& file : plan) {
    if (file.state == PatchFileState::Missing) due.push_back(file.file->name);
  }
  return due;
}

}  // namespace frostmarch
