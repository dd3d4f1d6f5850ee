#include "client_install/client_download.hpp"

#include <system_error>

#include "commands/names.hpp"
#include "client_install/archive_digest.hpp"
#include "client_install/client_archive.hpp"
#include "client_install/client_manifest.hpp"
#include "client_install/space_check.hpp"
#include "client_install/unpack_ahead.hpp"
#include "config/launcher_preferences.hpp"
#include "net/resume_record.hpp"
#include "net/segmented_download.hpp"
#include "net/transfer.hpp"
#include "config/game_folder.hpp"
#include "core/system_failure.hpp"

namespace frostmarch {
namespace {

constexpr const char* kAlreadyInstalled = "WoW is already installed. Use Update to get patches.";
constexpr const char* kAlreadyRunning = "A client download is already running. Wait for it to finish or pause it first.";

Result<std::optional<std::string>> transfer_archive(const ClientDownloadJob& job, EventSink& events, UnpackAhead* ahead) {
  const auto archive = client_archive_path(job.game_folder);
  std::optional<ArchiveDigest> digest;
  if (job.sha256) digest.emplace(archive);
  DownloadOptions options;
  options.pause_flag = job.pause_flag;
  options.expected_size = job.size;
  options.observer = [&events](std::uint64_t bytes, std::uint64_t total) {
    (void)emit_event(events, names::event::kClientDownloadProgress, {{"bytesDownloaded", bytes}, {"totalBytes", total}});
  };
  options.connections = job.config.downloadConnections;
  options.on_prefix = [&digest, ahead](std::uint64_t final_bytes) {
    if (digest) digest->advance(final_bytes);
    if (ahead) ahead->advance(final_bytes);
  };
  auto size = download_resumable(job.config.cdnBaseUrl, job.archive_key, archive, options);
  if (ahead) ahead->finish();
  if (!size) return std::move(size).take_error();
  return digest ? digest->finish(*size) : std::nullopt;
}

}  // namespace

Status run_client_download(const ClientDownloadJob& job, const JobContext& worker) {
  const auto archive = client_archive_path(job.game_folder);
  std::error_code error;
  std::filesystem::create_directories(client_download_folder(job.game_folder), error);
  if (error) return about_path(client_download_folder(job.game_folder), system_failure(error));

  std::optional<std::string> known_digest;
  // A size of 0 names no real archive: it is treated as unknown, or the transfer would never run.
  const bool size_known = job.size && *job.size > 0;
  const std::uint64_t on_disk = downloaded_bytes(archive).value_or(0);
  // An archive longer than the descriptor's is another one: it goes and the download starts again.
  if (size_known && on_disk > *job.size) discard_download(archive);
  const bool complete = size_known && on_disk == *job.size;
  // With a digest that will vouch for the bytes, entries are unpacked while the archive arrives.
  std::optional<UnpackAhead> ahead;
  if (!complete) {
    if (job.sha256) ahead.emplace(job.game_folder, archive, job.pause_flag);
    auto transferred = transfer_archive(job, worker.events, ahead ? &*ahead : nullptr);
    if (!transferred) return std::move(transferred).take_error();
    known_digest = std::move(transferred).value();
  }
  if (job.sha256) {
    if (auto verified = verify_client_archive(job.game_folder, *job.sha256, known_digest); !verified) return verified;
  }
  if (auto extracted = extract_client_archive(job.game_folder, worker.events, worker.stopping, ahead ? &*ahead : nullptr);
      !extracted) {
    return extracted;
  }

  // The marker goes first: once it is gone the client counts as installed, and a left-over
  // archive is ignored, while an archive gone with the marker still there would be fetched again.
  std::filesystem::remove(client_marker_path(job.game_folder), error);
  discard_download(archive);
  return job.prepare_client(worker.platform, job.game_folder);
}

Result<CommandReply> start_client_download(const CommandContext& context, DownloadKind kind,
                                           ClientPreparation prepare_client) {
  auto game_folder = locate_game_folder(context.platform);
  if (!game_folder) return std::move(game_folder).take_error();
  // Two workers on one archive would corrupt it: one download at a time, and nothing else writing the
  // folder. The slot is held from here on, so that the checks below never run beside a download
  // either; it is given back when dropped.
  auto slot = context.workers.reserve(JobKind::ClientDownload, kAlreadyRunning, *game_folder);
  if (!slot) return std::move(slot).take_error();
  if (is_wow_installed(*game_folder)) return make_error(kAlreadyInstalled);

  context.state->pause_flag->store(false);
  std::error_code error;
  std::filesystem::create_directories(client_download_folder(*game_folder), error);
  if (error) return about_path(client_download_folder(*game_folder), system_failure(error));

  // Partial bytes of the other kind's archive must not be continued with this kind's object.
  const auto archive = client_archive_path(*game_folder);
  if (std::filesystem::exists(archive, error) && read_download_kind(*game_folder) != kind) {
    std::filesystem::remove(archive, error);
    if (error) return about_path(archive, system_failure(error));
    discard_download(archive);
  }
  write_download_kind(*game_folder, kind);

  LauncherConfig config = load_launcher_config(context.platform);
  config.downloadConnections = preferred_connections(follow_launcher_preferences(context.platform), config);
  auto manifest = fetch_client_manifest(config, kind);
  if (!manifest) return std::move(manifest).take_error();
  // A download over several connections may hold gaps: its record says what is there.
  const std::uint64_t on_disk = downloaded_bytes(archive).value_or(0);
  auto room = check_space_for_install(context.platform, *game_folder, manifest->sizeBytes, on_disk);
  if (!room) return std::move(room).take_error();
  ClientDownloadJob job{std::move(config),  *game_folder, archive_key_of(*manifest), manifest->sha256,
                        manifest->sizeBytes, context.state->pause_flag, std::move(prepare_client)};
  return CommandReply::then_start(std::move(slot).value(), [job = std::move(job)](const JobContext& worker) {
    return job_outcome(run_client_download(job, worker));
  });
}

}  // namespace frostmarch
