#pragma once
// The client descriptor on the CDN: which object is the client archive, its size and digest.
#include <cstdint>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "core/strict_json.hpp"

namespace frostmarch {

struct ClientManifest {
  std::string file;                       // object key of the archive
  std::optional<std::uint64_t> sizeBytes;  // absent or null: unknown
  std::optional<std::string> sha256;       // hexadecimal, either case; absent or null: no check

  static Result<ClientManifest> read(const json::Object& object);
};

}  // namespace frostmarch
