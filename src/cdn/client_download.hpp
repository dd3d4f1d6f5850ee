#pragma once
// Installing the full client: the command's checks and descriptor fetch, and the worker that
// transfers the archive, verifies it, unpacks it and prepares the client for the server.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/app_state.hpp"
#include "app/command.hpp"
#include "app/event_sink.hpp"
#include "cdn/client_files.hpp"
#include "config/launcher_config.hpp"
#include "core/result.hpp"
#include "platform/platform.hpp"

namespace frostmarch {

// What the command hands to its worker, by value.
struct ClientDownloadJob {
  LauncherConfig config;
  std::filesystem::path game_folder;
  std::string archive_key;            // the descriptor's `file` without leading "/"
  std::optional<std::string> sha256;  // expected digest
  std::optional<std::uint64_t> size;  // expected size of the archive
  std::shared_ptr<EventSink> events;
  std::shared_ptr<AppState> state;
  Platform* platform = nullptr;  // outlives every worker
};

// The worker's whole job: transfer (skipped when the archive is already complete), digest check,
// unpacking, clean-up, realm list and default Config.wtf. Sends progress events, not the final one.
Status run_client_download(const ClientDownloadJob& job);

// The command behind download_full_client and download_test_client: checks, marker, descriptor,
// then a detached worker that ends with "download-full-client-done". Answers null once it runs.
Result<nlohmann::json> start_client_download(const CommandContext& context, DownloadKind kind);

}  // namespace frostmarch
