/*
 * Turns one release's file list into a plan, giving each entry a destination and one state from an
 * ordered chain of tests in which the first match wins. Tests of the name and place come first and
 * the digest comparison last, so a digest is asked for only when nothing else settled the file.
 * The digest memo belongs to the caller, who saves it afterwards.
 */
#include "patches/patch_plan.hpp"

#include <system_error>

#include "config/launcher_files.hpp"
#include "core/files.hpp"
#include "core/portable_path.hpp"
#include "patches/destination.hpp"
#include "platform/folder_confinement.hpp"

namespace frostmarch {
namespace {

// A failed size query returns the largest value, not 0, so an unreadable file does not pass for an
// empty one.
bool is_empty_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) == 0 && !error;
}

// The size is looked at first, as it costs no read; a digest that cannot be read cannot be shown
// to be the listed one.
bool unlike_listed(const VersionFile& listed, const std::filesystem::path& destination, DigestMemo& digests) {
  if (listed.size && *listed.size != file_size_or_zero(destination)) return true;
  if (!listed.sha256) return false;
  const auto digest = digests.sha256_of(destination);
  return !digest || *digest != *listed.sha256;
}

}  // namespace

std::vector<PlannedPatchFile> plan_patch_files(const std::filesystem::path& game_folder, const VersionEntry& release,
                                               const Manifest& manifest, DigestMemo& digests) {
  std::vector<PlannedPatchFile> plan;
  plan.reserve(release.files.size());
  CaseTwins twins;
  for (const VersionFile& file : release.files) {
    const std::string below = patch_destination_below(file.name, file.dest);
    auto destination = resolve_patch_destination(game_folder, file.name, file.dest);
    PatchFileState state = PatchFileState::Installed;
    std::string refusal;
    std::error_code error;
    // A place joins the twins only after passing this check, so a refused entry is never the
    // earlier twin of a later one.
    if (auto portable = check_portable_path(below); !portable) {
      state = PatchFileState::UnsafeName;
      refusal = "its place \"" + below + "\" is refused: " + portable.error();
    } else if (auto earlier = twins.add(below)) {
      state = PatchFileState::UnsafeName;
      refusal = "its place \"" + below + "\" is the same file as \"" + *earlier +
                "\", listed before it, on Windows, where letter case does not tell files apart";
    } else if (!is_inside_game_folder(game_folder, destination)) {
      state = PatchFileState::Refused;
    } else if (is_launcher_file(destination.lexically_normal().lexically_relative(game_folder.lexically_normal()))) {
      state = PatchFileState::LauncherFile;
    } else if (std::filesystem::is_directory(destination, error)) {
      state = PatchFileState::Blocked;
    } else if (needs_download(destination) && !(is_empty_file(destination) && manifest.files.contains(file.name))) {
      // An empty file the manifest records skips this branch and meets the next test: a listed
      // size of 5 makes it missing there.
      state = PatchFileState::Missing;
    } else if (unlike_listed(file, destination, digests)) {
      state = PatchFileState::Missing;
    }
    // The plan points into release.files, so the release must outlive it.
    plan.push_back({&file, std::move(destination), state, std::move(refusal)});
  }
  return plan;
}

}  // namespace frostmarch
