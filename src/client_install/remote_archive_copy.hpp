#pragma once
// A local stand-in for the client archive on the CDN: a sparse file of the archive's size holding
// only the byte ranges fetched so far, each at its own offset. The ZIP reader opens it like the
// archive itself, so the central directory and any entry fetched into it read as in the original.
// A record beside it lists the ranges it holds and the archive's version, so that a repair that
// was paused or killed goes on with the bytes already fetched while the archive is unchanged.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/zip_archive.hpp"
#include "core/result.hpp"
#include "net/http_client.hpp"

namespace frostmarch {

class RemoteArchiveCopy {
 public:
  // Continues the copy at `path` when its record names the archive's current version, or starts
  // it afresh; either way it then holds the archive's tail and its central directory, fetched
  // with Range requests.
  static Result<RemoteArchiveCopy> start(const std::string& url, const std::filesystem::path& path);

  // Removes the copy and its record.
  static void discard(const std::filesystem::path& path);

  const std::filesystem::path& path() const { return path_; }

  // Told the count of each run of bytes as it arrives, for progress shown to the player.
  using ReceivedBytes = std::function<void(std::uint64_t count)>;

  // Fetches whatever the copy still lacks of the entry's bytes, from the same version of the
  // archive as its directory. Bytes received before a pause or a failure stay recorded.
  Status fetch(const zip::EntryExtent& extent, const std::shared_ptr<std::atomic<bool>>& pause_flag,
               const ReceivedBytes& on_received = {});

 private:
  using Span = std::pair<std::uint64_t, std::uint64_t>;  // [begin, end)

  RemoteArchiveCopy(std::string url, std::filesystem::path path, std::uint64_t archive_size,
                    std::optional<std::string> validator)
      : url_(std::move(url)), path_(std::move(path)), archive_size_(archive_size), validator_(std::move(validator)) {}

  Status fetch_span(std::uint64_t begin, std::uint64_t end, const std::shared_ptr<std::atomic<bool>>& pause_flag,
                    const ReceivedBytes& on_received = {});
  void note_fetched(std::uint64_t begin, std::uint64_t end);
  // The end of the held bytes that run on from `offset` (`offset` itself when it is not held).
  std::uint64_t held_from(std::uint64_t offset) const;
  bool load_record();
  void save_record() const;

  std::string url_;
  std::filesystem::path path_;
  std::uint64_t archive_size_;
  std::optional<std::string> validator_;
  HttpClient client_{HttpTimeouts::Download};  // one connection for the entries fetched one after another
  std::vector<Span> held_;  // sorted, neither touching nor overlapping
};

}  // namespace frostmarch
