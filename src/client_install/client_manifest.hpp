#pragma once
// The client descriptor on the CDN: which object is the client archive, its size and digest.
#include <cstdint>
#include <optional>
#include <string>

#include "client_install/client_files.hpp"
#include "config/launcher_config.hpp"
#include "core/result.hpp"
#include "core/strict_json.hpp"

namespace frostmarch {

struct ClientManifest {
  std::string file;                       // object key of the archive
  std::optional<std::uint64_t> sizeBytes;  // absent or null: unknown
  std::optional<std::string> sha256;       // hexadecimal, either case; absent or null: no check

  static Result<ClientManifest> read(const json::Object& object);
};

// The descriptor of the kind's client from the CDN. A missing one (404) says where it belongs.
Result<ClientManifest> fetch_client_manifest(const LauncherConfig& config, DownloadKind kind);

// The archive's object key: `file` without its leading "/" characters.
std::string archive_key_of(const ClientManifest& manifest);

}  // namespace frostmarch
