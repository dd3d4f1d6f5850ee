/*
 * Picks a delta by the digest of the installed content, names its working files and rebuilds the
 * new file from it. The received delta is checked before it is decoded, and the result is checked
 * before its digest is returned. The rebuilt file stays under its working name; moving it over the
 * destination is left to the caller.
 */
#include "patches/patch_delta.hpp"

#include <system_error>

#include "core/system_failure.hpp"
#include "patches/delta_rebuild.hpp"
#include "platform/file_digest.hpp"

namespace frostmarch {
namespace {

// Appends to the file name itself, where operator/ would add a path component, so the working file
// shares the destination's folder.
std::filesystem::path beside(const std::filesystem::path& destination, const std::string& suffix) {
  std::filesystem::path path = destination;
  path += suffix;
  return path;
}

// The delta as received must be the object the list names; a damaged one is never decoded.
Status check_delta_object(const VersionDelta& delta, const std::filesystem::path& received) {
  std::error_code error;
  const auto size = std::filesystem::file_size(received, error);
  if (error) return about_path(received, system_failure(error));
  // The size is compared first because it needs no read of the contents; a delta of the wrong
  // length is never hashed.
  if (size != delta.size) {
    return make_error("the delta \"" + delta.name + "\" has " + std::to_string(size) + " bytes, not the " +
                          std::to_string(delta.size) + " listed",
                      ErrorKind::Damaged);
  }
  auto digest = sha256_file_hex(received);
  if (!digest) return about_path(received, std::move(digest).take_error());
  if (*digest != delta.sha256) {
    return make_error("the delta \"" + delta.name + "\" is not the one listed (its SHA-256 differs)", ErrorKind::Damaged);
  }
  return {};
}

// Requires file.size and file.sha256 to be set, as both are dereferenced unchecked.
Result<std::string> rebuild_checked(const VersionFile& file, const VersionDelta& delta,
                                    const std::filesystem::path& received, const std::filesystem::path& destination,
                                    const PauseFlag& stop) {
  if (auto checked = check_delta_object(delta, received); !checked) return std::move(checked).take_error();
  auto digest = rebuild_from_delta(destination, received, rebuilding_path(destination), *file.size, stop);
  if (!digest) return digest;
  if (*digest != *file.sha256) {
    return make_error("the file rebuilt from \"" + delta.name + "\" is not the one listed (its SHA-256 differs)",
                      ErrorKind::Damaged);
  }
  return digest;
}

}  // namespace

const VersionDelta* delta_for_content(const VersionFile& file, const std::filesystem::path& destination,
                                      DigestMemo& digests) {
  if (file.deltas.empty()) return nullptr;
  std::error_code error;
  // A missing file or a folder has no content to start from, and a failed query also counts as no
  // delta.
  if (!std::filesystem::is_regular_file(destination, error)) return nullptr;
  const auto digest = digests.sha256_of(destination);
  if (!digest) return nullptr;
  for (const VersionDelta& delta : file.deltas) {
    // The pointer refers into file.deltas, so it is valid only while that list lives unchanged.
    if (delta.from_sha256 == *digest) return &delta;
  }
  return nullptr;
}

std::filesystem::path delta_receiving_path(const std::filesystem::path& destination, const VersionDelta& delta) {
  // For "a.bin" and a from_sha256 starting 0123456789abcdef this gives
  // "a.bin.from-0123456789abcdef.zst.part".
  return beside(destination, ".from-" + delta.from_sha256.substr(0, 16) + ".zst.part");
}

std::filesystem::path rebuilding_path(const std::filesystem::path& destination) {
  return beside(destination, ".rebuild.part");
}

Result<std::string> rebuild_patch_file(const VersionFile& file, const VersionDelta& delta,
                                       const std::filesystem::path& received, const std::filesystem::path& destination,
                                       const PauseFlag& stop) {
  auto digest = rebuild_checked(file, delta, received, destination, stop);
  // Covers every failure, including a finished rebuild with the wrong digest; the received delta
  // is left for the caller to keep or discard.
  if (!digest) {
    std::error_code ignored;
    std::filesystem::remove(rebuilding_path(destination), ignored);
  }
  return digest;
}

}  // namespace frostmarch
