#pragma once
// Verify and repair: every file of the installed client is checked against the client archive's
// central directory, which is read from the CDN with Range requests on the archive's tail; only
// the entries found missing or damaged are fetched (again with Range requests), checked against
// their CRC-32 and put in place. Files the player added and files patches replaced are left alone.
// A repair paused or killed keeps the files it put in place and the bytes it fetched; the next one
// goes on from there while the archive on the CDN is unchanged.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client_install/client_check.hpp"
#include "commands/app_state.hpp"
#include "commands/command.hpp"
#include "commands/event_sink.hpp"
#include "config/launcher_config.hpp"
#include "core/result.hpp"

namespace frostmarch {

// The files patch installations placed in the game folder. The patches feature supplies it through
// the command table, so this feature does not depend on that one.
using PatchedFiles = std::function<std::vector<std::filesystem::path>(const LauncherConfig& config,
                                                                      const std::filesystem::path& game_folder)>;

// The patch files of the newest release that are missing or whose bytes, read anew, differ from
// the patch list; after it, the next update fetches them. Supplied by the patches feature too.
using RecheckPatches = std::function<std::vector<std::string>(const LauncherConfig& config,
                                                              const std::filesystem::path& game_folder)>;

struct ClientRepairJob {
  LauncherConfig config;
  std::filesystem::path game_folder;
  std::string archive_key;  // the descriptor's `file` without leading "/"
  std::shared_ptr<EventSink> events;
  std::shared_ptr<AppState> state;
  PatchedFiles patched_files;
  RecheckPatches recheck_patches;
};

// What a repair did, for the page: {"checkedFiles", "repairedFiles": [names], "patchedFiles": [names],
// "patchFilesDue": [names in the patch list]}.
struct RepairReport {
  std::size_t checked_files = 0;
  std::vector<std::string> repaired;
  std::vector<std::string> patched;
  std::vector<std::string> patch_files_due;  // left for "Update game", which fetches them
  nlohmann::json to_json() const;
};

// The worker's whole job. Sends "client-repair-progress" events, not the final one.
Result<RepairReport> run_client_repair(const ClientRepairJob& job);

// The command behind repair_client: the client slot (shared with the download), checks, descriptor,
// then the job for the worker service, which ends with "repair-client-done", [true, report] or
// [false, text].
Result<CommandReply> start_client_repair(const CommandContext& context, PatchedFiles patched_files,
                                         RecheckPatches recheck_patches);

}  // namespace frostmarch
