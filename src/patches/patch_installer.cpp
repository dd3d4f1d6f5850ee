#include "patches/patch_installer.hpp"

#include <system_error>
#include <vector>

#include "commands/names.hpp"
#include "net/resume_record.hpp"
#include "net/transfer.hpp"
#include "core/rfc3339.hpp"
#include "core/files.hpp"
#include "core/log.hpp"
#include "patches/digest_memo.hpp"
#include "patches/patch_delta.hpp"
#include "patches/patch_plan.hpp"
#include "patches/manifest.hpp"
#include "patches/remote_version.hpp"
#include "platform/binary_file.hpp"
#include "platform/durable_files.hpp"
#include "platform/file_digest.hpp"
#include "core/system_failure.hpp"

namespace frostmarch {
namespace {

// Where a file is received before it is moved into place: a half-received file under the real
// name would count as installed on the next run.
std::filesystem::path receiving_path(const std::filesystem::path& destination) {
  std::filesystem::path temp = destination;
  temp += ".part";
  return temp;
}

// A received file the patch list states a size or digest for must have them; one that does not is
// removed so that the next run fetches it afresh rather than continuing its bytes. The digest read
// here, when the list states one, is the one the memo keeps of the installed file.
Result<std::optional<std::string>> check_received(const VersionFile& file, const std::filesystem::path& received,
                                                   std::uint64_t size) {
  std::string differs;
  std::optional<std::string> digest;
  if (file.size && *file.size != size) {
    differs = "its size";
  } else if (file.sha256) {
    auto read = sha256_file_hex(received);
    if (!read) return about_path(received, std::move(read).take_error());
    digest = std::move(read).value();
    if (*digest != *file.sha256) differs = "its SHA-256";
  }
  if (differs.empty()) return digest;
  discard_download(received);
  return make_error("The patch file \"" + file.name + "\" from the CDN is not the one the server's patch list describes (" +
                        differs + " differs), so it was not installed. Try \"Update game\" again later; if this " +
                        "happens again, tell the server's staff.",
                    ErrorKind::Damaged);
}

// The file's bytes reach the disk before it takes its name, and the name after: a power cut never
// leaves an empty or half-written patch under its real name. The folders are few, so each file's
// folder is flushed with it.
Status move_into_place(const std::filesystem::path& received, const std::filesystem::path& destination) {
  if (auto flushed = flush_file(received); !flushed) return flushed;
  std::error_code error;
  std::filesystem::rename(received, destination, error);
  if (error) return about_path(destination, system_failure(error));
  return flush_folder(destination.parent_path());
}

// Each refused file named with the reason; the rest of the update is in place.
Error refused_files(const std::vector<const PlannedPatchFile*>& refused, const std::filesystem::path& game_folder) {
  std::string text;
  bool list_at_fault = false;
  for (const PlannedPatchFile* file : refused) {
    text += "The patch file \"" + file->file->name + "\"";
    if (file->state == PatchFileState::UnsafeName) {
      text += ": " + file->refusal;
      list_at_fault = true;
    } else if (file->state == PatchFileState::LauncherFile) {
      text += " would replace the launcher's own file \"" +
              utf8_text(file->destination.lexically_normal().lexically_relative(game_folder.lexically_normal())) + "\"";
    } else {
      text += " would be written outside the game folder";
    }
    text += "; it was not installed. ";
  }
  if (list_at_fault) text += "The server's patch list is at fault, not your computer; please tell the server's staff. ";
  return make_error(text + "The other files of the update are in place and the game can be launched.",
                    list_at_fault ? ErrorKind::ServerFault : ErrorKind::Failed);
}

Error folder_in_the_way(const PlannedPatchFile& blocked) {
  return make_error("The patch file \"" + blocked.file->name + "\" cannot be installed: a folder stands where it goes, " +
                    utf8_text(blocked.destination) + ". Move or remove that folder, then choose \"Update game\" again.");
}

Error unusable_destination(const PlannedPatchFile& file, const std::string& system_text) {
  return make_error("The patch file \"" + file.file->name + "\" cannot be written to " + utf8_text(file.destination) +
                    ": " + system_text + "; this system cannot give a file that name. The server's patch list is at " +
                        "fault, not your computer, so trying again will not help; please tell the server's staff.",
                    ErrorKind::ServerFault);
}

class PatchFetcher {
 public:
  PatchFetcher(const LauncherConfig& config, EventSink& events, PauseFlag stop, std::size_t file_count,
               DigestMemo& digests)
      : config_(config), events_(events), stop_(std::move(stop)), file_count_(file_count), digests_(digests) {}

  // Fetches one file into place: by the delta listed from the content the folder holds when there
  // is one, else, or when the delta cannot be used, whole. Only a pause ends the run from the delta.
  Status fetch(std::size_t index, const PlannedPatchFile& file) {
    if (const VersionDelta* delta = delta_for_content(*file.file, file.destination, digests_)) {
      auto by_delta = fetch_by_delta(index, file, *delta);
      if (by_delta || by_delta.error_kind() == ErrorKind::Paused) return by_delta;
      log_problem("The patch file \"" + file.file->name + "\" is fetched whole, as its delta could not be used: " +
                  by_delta.error());
    }
    return fetch_whole(index, file);
  }

 private:
  // Progress counts the bytes received of what is fetched for the file: the delta, or the file.
  DownloadOptions options_for(std::size_t index, const PlannedPatchFile& file, std::optional<std::uint64_t> size,
                              bool delta) {
    DownloadOptions options;
    options.pause_flag = stop_;
    options.expected_size = size;
    options.observer = [this, index, &file, delta](std::uint64_t bytes_on_disk, std::uint64_t total_bytes) {
      nlohmann::json progress = {{"fileIndex", index},
                                 {"fileCount", file_count_},
                                 {"fileName", file.file->name},
                                 {"bytesDownloaded", bytes_on_disk},
                                 {"totalBytes", total_bytes},
                                 {"cumulativeBytes", bytes_on_disk + completed_bytes_}};
      if (delta) progress["delta"] = true;
      (void)emit_event(events_, names::event::kPatchProgress, std::move(progress));
    };
    return options;
  }

  // Continues the bytes an earlier run received of the same object.
  Status fetch_whole(std::size_t index, const PlannedPatchFile& file) {
    const std::filesystem::path temp = receiving_path(file.destination);
    // On a failed transfer the received bytes and their record stay for the next run to continue.
    const DownloadOptions options = options_for(index, file, file.file->size, false);
    auto size = download_resumable(config_.cdnBaseUrl, file.file->name, temp, options);
    if (!size) {
      // A name the file system cannot hold fails alike on every run: said so, and never tried again.
      if (size.error_kind() != ErrorKind::Paused && file_name_refused(temp)) return unusable_destination(file, size.error());
      return std::move(size).take_error();
    }
    auto digest = check_received(*file.file, temp, *size);
    if (!digest) return std::move(digest).take_error();
    if (auto moved = move_into_place(temp, file.destination); !moved) return moved;
    if (*digest) digests_.remember(file.destination, std::move(**digest));
    completed_bytes_ += *size;
    return {};
  }

  // The delta's bytes are continued like a whole file's, by the next run too when this one is
  // paused; otherwise they are used once, rebuilt or not, and removed.
  Status fetch_by_delta(std::size_t index, const PlannedPatchFile& file, const VersionDelta& delta) {
    const std::filesystem::path received = delta_receiving_path(file.destination, delta);
    auto rebuilt = receive_and_rebuild(index, file, delta, received);
    if (!rebuilt && rebuilt.error_kind() == ErrorKind::Paused) return std::move(rebuilt).take_error();
    discard_download(received);
    if (!rebuilt) return std::move(rebuilt).take_error();
    if (auto moved = move_into_place(rebuilding_path(file.destination), file.destination); !moved) return moved;
    digests_.remember(file.destination, std::move(rebuilt->digest));
    completed_bytes_ += rebuilt->delta_bytes;
    return {};
  }

  struct Rebuilt {
    std::string digest;
    std::uint64_t delta_bytes = 0;
  };

  Result<Rebuilt> receive_and_rebuild(std::size_t index, const PlannedPatchFile& file, const VersionDelta& delta,
                                      const std::filesystem::path& received) {
    const DownloadOptions options = options_for(index, file, delta.size, true);
    auto size = download_resumable(config_.cdnBaseUrl, delta.name, received, options);
    if (!size) return std::move(size).take_error();
    auto digest = rebuild_patch_file(*file.file, delta, received, file.destination, stop_);
    if (!digest) return std::move(digest).take_error();
    return Rebuilt{std::move(digest).value(), *size};
  }

  const LauncherConfig& config_;
  EventSink& events_;
  PauseFlag stop_;
  std::size_t file_count_;
  DigestMemo& digests_;
  std::uint64_t completed_bytes_ = 0;
};

// Everything after the list is read: the plan, the transfers and the manifest.
Status install_release(const LauncherConfig& config, const std::filesystem::path& game_folder,
                       const VersionEntry& release, EventSink& events, PauseFlag stop, DigestMemo& digests) {
  Manifest manifest = load_manifest(game_folder);
  const std::vector<PlannedPatchFile> plan = plan_patch_files(game_folder, release, manifest, digests);
  std::vector<PlannedPatchFile> selected;
  std::vector<const PlannedPatchFile*> refused;
  std::vector<const PlannedPatchFile*> blocked;
  for (const PlannedPatchFile& file : plan) {
    if (file.state == PatchFileState::Missing) selected.push_back(file);
    if (file.state == PatchFileState::Refused || file.state == PatchFileState::LauncherFile ||
        file.state == PatchFileState::UnsafeName) {
      refused.push_back(&file);
    }
    if (file.state == PatchFileState::Blocked) blocked.push_back(&file);
  }

  PatchFetcher fetcher(config, events, std::move(stop), selected.size(), digests);
  for (std::size_t index = 0; index < selected.size(); ++index) {
    if (auto status = fetcher.fetch(index, selected[index]); !status) return status;
    manifest.files[selected[index].file->name] = "ok";
  }
  // A release with a file that may not or cannot be written is not recorded as installed; the files
  // it brought are, so that an empty one among them does not keep the update due.
  if (!refused.empty() || !blocked.empty()) {
    (void)save_manifest(game_folder, manifest);
    return refused.empty() ? folder_in_the_way(*blocked.front()) : refused_files(refused, game_folder);
  }

  manifest.version = release.version;
  manifest.last_update = rfc3339_utc_now();
  return save_manifest(game_folder, manifest);
}

}  // namespace

Status run_patch_installation(const LauncherConfig& config, const std::filesystem::path& game_folder,
                              EventSink& events, PauseFlag stop) {
  auto remote = fetch_remote_versions(config);
  if (!remote) return std::move(remote).take_error();
  if (remote->versions.empty()) return make_error("version.json has no versions");

  DigestMemo digests = DigestMemo::load(game_folder);
  const Status installed = install_release(config, game_folder, remote->versions.front(), events, std::move(stop), digests);
  // The digests read and received stay remembered after a failure too: the next run needs them.
  digests.save();
  return installed;
}

}  // namespace frostmarch
