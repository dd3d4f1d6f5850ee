#include "client_install/client_download.hpp"

#include <system_error>
#include <vector>

#include "commands/names.hpp"
#include "platform/binary_file.hpp"
#include "client_install/client_archive.hpp"
#include "client_install/client_manifest.hpp"
#include "core/sha256.hpp"
#include "net/transfer.hpp"
#include "config/game_folder.hpp"
#include "core/files.hpp"

namespace frostmarch {
namespace {

constexpr const char* kAlreadyInstalled = "WoW is already installed. Use Update to get patches.";
constexpr const char* kAlreadyRunning = "A client download is already running. Wait for it to finish or pause it first.";

// The archive's digest, computed as its bytes reach the disk so that a finished download needs
// no second full read. Gives up (and leaves the work to verification) if the bytes ever arrive
// out of order.
class ArchiveDigest {
 public:
  // Feeds the first `length` bytes already on disk.
  void prime(const std::filesystem::path& path, std::uint64_t length) {
    if (length == 0) return;
    auto file = InputFile::open(path);
    if (!file) return give_up();
    std::vector<char> buffer(64 * 1024);
    while (hashed_ < length) {
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - hashed_));
      auto n = file->read(std::span(buffer.data(), want));
      if (!n || *n == 0) return give_up();
      hasher_.update(std::span(buffer.data(), *n));
      hashed_ += *n;
    }
  }

  void on_write(std::uint64_t offset, std::span<const char> bytes) {
    if (offset == 0) {
      hasher_ = Sha256();
      hashed_ = 0;
      valid_ = true;
    }
    if (!valid_ || offset != hashed_) return give_up();
    hasher_.update(bytes);
    hashed_ += bytes.size();
  }

  // The digest when exactly `size` bytes were seen in order.
  std::optional<std::string> finish(std::uint64_t size) {
    if (!valid_ || hashed_ != size) return std::nullopt;
    return hasher_.finish_hex();
  }

 private:
  void give_up() { valid_ = false; }
  Sha256 hasher_;
  std::uint64_t hashed_ = 0;
  bool valid_ = true;
};

Result<std::optional<std::string>> transfer_archive(const ClientDownloadJob& job, EventSink& events) {
  const auto archive = client_archive_path(job.game_folder);
  ArchiveDigest digest;
  if (job.sha256) digest.prime(archive, file_size_or_zero(archive));
  DownloadOptions options;
  options.pause_flag = job.pause_flag;
  options.expected_size = job.size;
  options.observer = [&events](std::uint64_t bytes, std::uint64_t total) {
    (void)emit_event(events, names::event::kClientDownloadProgress, {{"bytesDownloaded", bytes}, {"totalBytes", total}});
  };
  if (job.sha256) options.on_write = [&digest](std::uint64_t offset, std::span<const char> bytes) { digest.on_write(offset, bytes); };
  auto size = download_resumable(job.config.cdnBaseUrl, job.archive_key, archive, options);
  if (!size) return std::move(size).take_error();
  return job.sha256 ? digest.finish(*size) : std::nullopt;
}

}  // namespace

Status run_client_download(const ClientDownloadJob& job, const JobContext& worker) {
  const auto archive = client_archive_path(job.game_folder);
  std::error_code error;
  std::filesystem::create_directories(client_download_folder(job.game_folder), error);
  if (error) return make_error(error.message());

  std::optional<std::string> known_digest;
  // A size of 0 names no real archive: it is treated as unknown, or the transfer would never run.
  const bool complete = job.size && *job.size > 0 && file_size_or_zero(archive) >= *job.size;
  if (!complete) {
    auto transferred = transfer_archive(job, worker.events);
    if (!transferred) return std::move(transferred).take_error();
    known_digest = std::move(transferred).value();
  }
  if (job.sha256) {
    if (auto verified = verify_client_archive(job.game_folder, *job.sha256, known_digest); !verified) return verified;
  }
  if (auto extracted = extract_client_archive(job.game_folder, worker.events, worker.stopping); !extracted) return extracted;

  // The marker goes first: once it is gone the client counts as installed, and a left-over
  // archive is ignored, while an archive gone with the marker still there would be fetched again.
  std::filesystem::remove(client_marker_path(job.game_folder), error);
  std::filesystem::remove(archive, error);
  return job.prepare_client(worker.platform, job.game_folder);
}

Result<CommandReply> start_client_download(const CommandContext& context, DownloadKind kind,
                                           ClientPreparation prepare_client) {
  auto game_folder = locate_game_folder(context.platform);
  if (!game_folder) return std::move(game_folder).take_error();
  if (is_wow_installed(*game_folder)) return make_error(kAlreadyInstalled);

  // Two workers on one archive would corrupt it: one download at a time. The slot is held from here
  // on, so that the checks below never run beside a download either; it is given back when dropped.
  auto slot = context.workers.reserve(JobKind::ClientDownload, kAlreadyRunning);
  if (!slot) return std::move(slot).take_error();

  context.state->pause_flag->store(false);
  std::error_code error;
  std::filesystem::create_directories(client_download_folder(*game_folder), error);
  if (error) return make_error(error.message());

  // Partial bytes of the other kind's archive must not be continued with this kind's object.
  const auto archive = client_archive_path(*game_folder);
  if (std::filesystem::exists(archive, error) && read_download_kind(*game_folder) != kind) {
    std::filesystem::remove(archive, error);
    if (error) return make_error(error.message());
  }
  write_download_kind(*game_folder, kind);

  LauncherConfig config = load_launcher_config(context.platform);
  auto manifest = fetch_client_manifest(config, kind);
  if (!manifest) return std::move(manifest).take_error();
  ClientDownloadJob job{std::move(config),  *game_folder, archive_key_of(*manifest), manifest->sha256,
                        manifest->sizeBytes, context.state->pause_flag, std::move(prepare_client)};
  return CommandReply::then_start(std::move(slot).value(), [job = std::move(job)](const JobContext& worker) {
    return job_outcome(run_client_download(job, worker));
  });
}

}  // namespace frostmarch
