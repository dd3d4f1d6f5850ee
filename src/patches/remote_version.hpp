#pragma once
// The server's patch list, version.json under the CDN base URL. Only the first release is acted on.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/launcher_config.hpp"
#include "core/result.hpp"
#include "core/strict_json.hpp"

namespace frostmarch {

// A small object from which the launcher rebuilds a file from the content a player already holds:
// one zstd frame made against the previous content as its reference (patches/delta_rebuild.hpp).
struct VersionDelta {
  std::string from_sha256;  // the content it applies to, 64 lower-case hexadecimal digits
  std::string name;         // its CDN key
  std::uint64_t size = 0;
  std::string sha256;  // of the object itself, 64 lower-case hexadecimal digits
};

struct VersionFile {
  std::string name;                 // CDN key, manifest key and the name shown in progress
  std::optional<std::string> dest;  // place in the game folder; derived from name when absent
  // Stated by lists the operator tool writes; older lists have neither. A received file must match.
  std::optional<std::uint64_t> size;
  std::optional<std::string> sha256;  // 64 lower-case hexadecimal digits
  // Only for a file that states both its size and digest, which check what a delta rebuilds. Older
  // launchers ignore the member; this one passes over a malformed one and fetches the whole file.
  std::vector<VersionDelta> deltas = {};
  static Result<VersionFile> read(const json::Object& object);
};

struct VersionEntry {
  std::string version;
  std::vector<VersionFile> files;  // installation order
  static Result<VersionEntry> read(const json::Object& object);
};

struct RemoteVersion {
  std::vector<VersionEntry> versions;  // newest first
  static Result<RemoteVersion> read(const json::Object& object);
};

Result<RemoteVersion> fetch_remote_versions(const LauncherConfig& config);

}  // namespace frostmarch
