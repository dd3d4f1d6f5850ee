#include "patches/patch_installer.hpp"

#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "net/transfer.hpp"
#include "core/rfc3339.hpp"
#include "patches/destination.hpp"
#include "patches/manifest.hpp"
#include "patches/remote_version.hpp"

namespace frostmarch {
namespace {

struct SelectedFile {
  const VersionFile* entry;
  std::filesystem::path destination;
};

// Where a file is received before it is moved into place: a half-received file under the real
// name would count as installed on the next run.
std::filesystem::path receiving_path(const std::filesystem::path& destination) {
  std::filesystem::path temp = destination;
  temp += ".part";
  return temp;
}

Error outside_game_folder(const VersionFile& file) {
  return make_error("The patch file \"" + file.name + "\" would be written outside the game folder; it was not installed.");
}

class PatchFetcher {
 public:
  PatchFetcher(const LauncherConfig& config, EventSink& events, std::size_t file_count)
      : config_(config), events_(events), file_count_(file_count) {}

  // Fetches one selected file into place; the bytes it now holds count towards the run's total.
  Status fetch(std::size_t index, const SelectedFile& file, const std::filesystem::path& game_folder) {
    const std::filesystem::path temp = receiving_path(file.destination);
    if (!is_inside_game_folder(game_folder, file.destination) || !is_inside_game_folder(game_folder, temp)) {
      return outside_game_folder(*file.entry);
    }
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);  // a leftover of an interrupted run may be from another release

    DownloadOptions options;
    options.observer = [&](std::uint64_t bytes_on_disk, std::uint64_t total_bytes) {
      (void)emit_event(events_, "patch-progress",
                 {{"fileIndex", index},
                  {"fileCount", file_count_},
                  {"fileName", file.entry->name},
                  {"bytesDownloaded", bytes_on_disk},
                  {"totalBytes", total_bytes},
                  {"cumulativeBytes", bytes_on_disk + completed_bytes_}});
    };
    auto size = download_resumable(config_.cdnBaseUrl, file.entry->name, temp, options);
    if (!size) {
      std::filesystem::remove(temp, ignored);
      return std::move(size).take_error();
    }
    std::error_code error;
    std::filesystem::rename(temp, file.destination, error);
    if (error) {
      std::filesystem::remove(temp, ignored);
      return make_error(error.message());
    }
    completed_bytes_ += *size;
    return {};
  }

 private:
  const LauncherConfig& config_;
  EventSink& events_;
  std::size_t file_count_;
  std::uint64_t completed_bytes_ = 0;
};

}  // namespace

Status run_patch_installation(const LauncherConfig& config, const std::filesystem::path& game_folder,
                              EventSink& events) {
  auto remote = fetch_remote_versions(config);
  if (!remote) return std::move(remote).take_error();
  if (remote->versions.empty()) return make_error("version.json has no versions");
  const VersionEntry& release = remote->versions.front();

  Manifest manifest = load_manifest(game_folder);
  std::vector<SelectedFile> selected;
  for (const VersionFile& file : release.files) {
    auto destination = resolve_patch_destination(game_folder, file.name, file.dest);
    if (needs_download(destination)) selected.push_back({&file, std::move(destination)});
  }

  PatchFetcher fetcher(config, events, selected.size());
  for (std::size_t index = 0; index < selected.size(); ++index) {
    if (auto status = fetcher.fetch(index, selected[index], game_folder); !status) return status;
    manifest.files[selected[index].entry->name] = "ok";
  }

  manifest.version = release.version;
  manifest.last_update = rfc3339_utc_now();
  return save_manifest(game_folder, manifest);
}

}  // namespace frostmarch
