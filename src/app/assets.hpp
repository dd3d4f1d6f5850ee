#pragma once
// The page's files, built into the executable as Brotli streams, and the rules by which the page's
// own origin answers a request from them. Nothing is read from disk and nothing decompressed is kept.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace frostmarch {

struct EmbeddedFile {
  std::string_view key;                       // absolute path, e.g. "/src/main.js"
  std::span<const unsigned char> compressed;  // the whole file as one Brotli stream
};

// A read-only view of a table of embedded files.
class AssetTable {
 public:
  explicit AssetTable(std::span<const EmbeddedFile> files) : files_(files) {}

  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // The decompressed bytes of the entry, nothing when the key is not in the table.
  std::optional<Result<std::string>> lookup(std::string_view key) const;

 private:
  const EmbeddedFile* find(std::string_view key) const;
  std::span<const EmbeddedFile> files_;
};

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::string body;
};

// The table key that answers a request target (path with optional query and fragment): the path
// itself, else the path + ".html", the path + "/index.html", and finally "/index.html".
std::string resolve_asset_key(std::string_view request_target, const AssetTable& table);

// Images by their leading bytes, everything else by the extension of the key.
std::string asset_content_type(std::string_view key, std::string_view bytes);

// The full answer for a request of the page's own origin. Callers add the header
// "Access-Control-Allow-Origin" with the origin they serve.
AssetResponse answer_asset_request(std::string_view request_target, const AssetTable& table);

Result<std::string> brotli_decompress(std::span<const unsigned char> compressed);

// The launcher page: the table generated from web/ at build time (library frostmarch_page_assets).
std::span<const EmbeddedFile> launcher_page_files();

// The script bridge, "/web-bridge.js" and "/window-bridge.js": each shell's transport in front of
// the one bridge script (library frostmarch_bridge_assets).
std::span<const EmbeddedFile> launcher_bridge_files();

}  // namespace frostmarch
