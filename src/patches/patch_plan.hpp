#pragma once
// What the newest release asks of the game folder, file by file. The installer and the patch
// status both read it, so the status never offers an update that the installer would not make.
#include <filesystem>
#include <string>
#include <vector>

#include "patches/digest_memo.hpp"
#include "patches/manifest.hpp"
#include "patches/remote_version.hpp"

namespace frostmarch {

enum class PatchFileState {
  Missing,    // to be fetched: not there, empty, or unlike what the list states of it
  Installed,  // present and non-empty, or an empty file the launcher itself fetched, and of the
              // size and digest the list states, when it states them
  Refused,    // its destination lies outside the game folder; never written
  UnsafeName,  // its destination would not be the same file on every system, or differs from an
               // earlier file's only in letter case; never written, and the list is at fault
  Blocked,    // a folder stands where the file goes; the player has to move it
  LauncherFile,  // its destination is one of the launcher's own files; never written
};

struct PlannedPatchFile {
  const VersionFile* file;
  std::filesystem::path destination;
  PatchFileState state;
  std::string refusal;  // why an UnsafeName file is refused, naming its destination
};

// Every file of the release in list order. A destination is judged as written in the list
// (core/portable_path.hpp) before anything else is asked of it. An empty file counts as installed when manifest.json
// records that the launcher fetched it: the server's copy is empty too, and fetching it on every
// run would keep the update due for ever. A file the list states a `size` or `sha256` for is
// missing while it has another size or digest, so a patch republished under its name is fetched
// again; its digest comes from `digests`, which reads it only when it changed since it was last read.
// Lists without these members keep the rule that any non-empty file counts as installed.
std::vector<PlannedPatchFile> plan_patch_files(const std::filesystem::path& game_folder, const VersionEntry& release,
                                               const Manifest& manifest, DigestMemo& digests);

}  // namespace frostmarch
