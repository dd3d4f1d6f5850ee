#pragma once
// What a launcher program says about itself to the operator tool: the application id, the
// version and the release key built into it, kept in the program file as one marked text
// ("frostmarch-release-identity/1" and "name=value" lines), so that frostmarch-cdn can check a
// program before publishing it, without running it.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace frostmarch {

struct ReleaseIdentity {
  std::string app_id;
  std::string version;
  std::string update_public_key;  // base64 of the raw Ed25519 key; empty when the build has none
};

// This program's identity, read from the marked text it carries.
const ReleaseIdentity& this_build_release_identity();

// The marked text for an identity, as a build embeds it.
std::string release_identity_mark(const ReleaseIdentity& identity);

// Finds the marked text in a program file (read in blocks, never whole).
Result<ReleaseIdentity> read_release_identity(const std::filesystem::path& program);

}  // namespace frostmarch
