#pragma once
// Installing the full client: the command's checks and descriptor fetch, and the worker that
// transfers the archive, verifies it, unpacks it and prepares the client for the server.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "commands/app_state.hpp"
#include "commands/command.hpp"
#include "commands/event_sink.hpp"
#include "client_install/client_files.hpp"
#include "config/launcher_config.hpp"
#include "core/result.hpp"
#include "platform/platform.hpp"

namespace frostmarch {

// Readies an unpacked client for the realm (realm list, default Config.wtf). The game-files
// feature supplies it through the command table, so this feature does not depend on that one.
using ClientPreparation = std::function<Status(const Platform& platform, const std::filesystem::path& game_folder)>;

// What the command hands to its worker, by value. The platform and the event sink come from the
// worker service, which keeps them alive while the job runs.
struct ClientDownloadJob {
  LauncherConfig config;
  std::filesystem::path game_folder;
  std::string archive_key;            // the descriptor's `file` without leading "/"
  std::optional<std::string> sha256;  // expected digest
  std::optional<std::uint64_t> size;  // expected size of the archive
  PauseFlag pause_flag;               // the player's pause, also set when the launcher closes
  ClientPreparation prepare_client;
};

// The worker's whole job: transfer (skipped when the archive is already complete), digest check,
// unpacking, clean-up and the client's preparation for the realm. Sends progress events, not the final one.
Status run_client_download(const ClientDownloadJob& job, const JobContext& worker);

// The command behind download_full_client and download_test_client: the download slot, checks,
// marker, descriptor, then the job for the worker service (it ends with "download-full-client-done").
Result<CommandReply> start_client_download(const CommandContext& context, DownloadKind kind,
                                           ClientPreparation prepare_client);

}  // namespace frostmarch
