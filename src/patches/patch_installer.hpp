#pragma once
// Brings the game folder to the newest patch release: fetches every missing or empty file of the
// first release of version.json, and every one unlike the size or digest the list states of it,
// then records the release in manifest.json. A file the list offers a delta for, made from the
// content in place, is rebuilt from that delta (patches/patch_delta.hpp); any failure of the delta
// fetches the whole file instead, once, and says why in the log.
#include <filesystem>

#include "commands/app_state.hpp"
#include "commands/event_sink.hpp"
#include "config/launcher_config.hpp"
#include "core/result.hpp"

namespace frostmarch {

// Runs on the calling thread, sending "patch-progress" per received chunk, with "delta": true while
// the chunks are a delta's; no final event. A set
// `stop` flag ends the run at the transfer's next check, keeping the bytes received for the next run.
Status run_patch_installation(const LauncherConfig& config, const std::filesystem::path& game_folder,
                              EventSink& events, PauseFlag stop = nullptr);

}  // namespace frostmarch
