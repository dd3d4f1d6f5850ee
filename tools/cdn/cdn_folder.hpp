#pragma once
// The operator's local copy of the CDN: ROOT/wow-updates/<object key>. ROOT mirrors the bucket
// (or the web server's document root), so uploading ROOT as it is publishes every object.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace frostmarch::operator_tool {

inline constexpr std::string_view kCdnPrefix = "wow-updates";

// An object key the launcher can join to its base URL unescaped: segments of letters, digits,
// '.', '_' and '-', separated by single '/', none of them "." or "..".
Status check_object_key(std::string_view key);

class CdnFolder {
 public:
  explicit CdnFolder(std::filesystem::path root) : base_(std::move(root) / kCdnPrefix) {}
  const std::filesystem::path& base() const { return base_; }
  // Where the object of a checked key lives on disk.
  std::filesystem::path object_path(std::string_view key) const { return base_ / std::filesystem::path(key); }

 private:
  std::filesystem::path base_;
};

}  // namespace frostmarch::operator_tool
