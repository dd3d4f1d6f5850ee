#pragma once
// A listed file fetched as a delta against the content the game folder holds: which delta applies,
// the names its bytes are received and rebuilt under, and the checks of what it rebuilds.
#include <filesystem>
#include <string>

#include "commands/app_state.hpp"
#include "core/result.hpp"
#include "patches/digest_memo.hpp"
#include "patches/remote_version.hpp"

namespace frostmarch {

// The delta of `file` made from the content now at `destination`, or null when none is listed for
// it. The content's digest comes from `digests`, which reads the file only when it changed since
// it was last read.
const VersionDelta* delta_for_content(const VersionFile& file, const std::filesystem::path& destination,
                                      DigestMemo& digests);

// Where the delta's bytes are received: beside the destination, under a name of the launcher's own
// partial files (config/launcher_files.hpp) that no other delta or download of the file shares.
std::filesystem::path delta_receiving_path(const std::filesystem::path& destination, const VersionDelta& delta);
// Where the new file is rebuilt before it takes its place; likewise the launcher's own.
std::filesystem::path rebuilding_path(const std::filesystem::path& destination);

// Rebuilds the listed file from the received delta and the content at `destination` into
// rebuilding_path(destination), and returns its digest once the delta and the new file are both
// the ones the list describes (size and SHA-256). On failure nothing rebuilt is left behind.
Result<std::string> rebuild_patch_file(const VersionFile& file, const VersionDelta& delta,
                                       const std::filesystem::path& received, const std::filesystem::path& destination,
                                       const PauseFlag& stop);

}  // namespace frostmarch
