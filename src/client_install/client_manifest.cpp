/*
 * Reads the client descriptor from the CDN into a ClientManifest and derives the archive's object
 * key from it. Failures come back as errors worded for the reader.
 */
#include "client_install/client_manifest.hpp"

#include "core/files.hpp"
#include "net/transfer.hpp"

namespace frostmarch {

Result<ClientManifest> ClientManifest::read(const json::Object& object) {
  auto file = object.required_string("file");
  if (!file) return std::move(file).take_error();
  auto size = object.optional_u64("sizeBytes");
  if (!size) return std::move(size).take_error();
  // The first test asks whether a size was given at all, since an unknown size is allowed; the
  // second compares the value.
  if (*size && **size > kLargestFileBytes) {
    return make_error("The client descriptor gives the archive a size of " + std::to_string(**size) +
                      " bytes, more than a file can hold; the realm's CDN needs fixing.");
  }
  auto sha256 = object.optional_string("sha256");
  if (!sha256) return std::move(sha256).take_error();
  return ClientManifest{std::move(file).value(), *size, std::move(sha256).value()};
}

Result<ClientManifest> fetch_client_manifest(const LauncherConfig& config, DownloadKind kind) {
  const std::string& key = kind == DownloadKind::Test ? config.clientTestManifestKey : config.clientManifestKey;
  auto manifest = fetch_json_document<ClientManifest>(config.cdnBaseUrl, key);
  // Just the 404 gets the longer text; it keeps its NotFound kind so that callers can still tell
  // it apart.
  if (!manifest && manifest.error_kind() == ErrorKind::NotFound) {
    return make_error("Client manifest not found (404). Add " + join_cdn_url(config.cdnBaseUrl, key) +
                          " to your CDN (see MINIO_SETUP.md). Error: " + manifest.error(),
                      ErrorKind::NotFound);
  }
  return manifest;
}

std::string archive_key_of(const ClientManifest& manifest) {
  std::string key = manifest.file;
  // "//a/b.zip" becomes "a/b.zip". With nothing but slashes the search gives npos, and erasing
  // that many characters leaves an empty key.
  key.erase(0, key.find_first_not_of('/'));
  return key;
}

}  // namespace frostmarch
