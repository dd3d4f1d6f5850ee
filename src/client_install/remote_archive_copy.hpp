#pragma once
// A local stand-in for the client archive on the CDN: a sparse file of the archive's size holding
// only the byte ranges fetched so far, each at its own offset. The ZIP reader opens it like the
// archive itself, so the central directory and any entry fetched into it read as in the original.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "archive/zip_archive.hpp"
#include "core/result.hpp"

namespace frostmarch {

class RemoteArchiveCopy {
 public:
  // Starts the copy at `path` (replacing what was there) with the archive's tail and its central
  // directory, fetched with Range requests.
  static Result<RemoteArchiveCopy> start(const std::string& url, const std::filesystem::path& path);

  const std::filesystem::path& path() const { return path_; }
  std::uint64_t archive_size() const { return archive_size_; }

  // Fetches the entry's bytes into the copy, from the same version of the archive as its directory.
  Status fetch(const zip::EntryExtent& extent, const std::shared_ptr<std::atomic<bool>>& pause_flag) const;

 private:
  RemoteArchiveCopy(std::string url, std::filesystem::path path, std::uint64_t archive_size,
                    std::optional<std::string> validator)
      : url_(std::move(url)), path_(std::move(path)), archive_size_(archive_size), validator_(std::move(validator)) {}

  std::string url_;
  std::filesystem::path path_;
  std::uint64_t archive_size_;
  std::optional<std::string> validator_;
};

}  // namespace frostmarch
