/*
 * Defines the command that runs a patch installation as a background job. The handler finds the
 * game folder, loads the configuration and reserves the job slot before any work starts, so a
 * failure to find the folder or get the slot is the command's own reply.
 */
#include "patches/patch_commands.hpp"

#include "commands/folder_writer.hpp"
#include "commands/names.hpp"
#include "config/game_folder.hpp"
#include "config/launcher_config.hpp"
#include "config/launcher_preferences.hpp"
#include "patches/patch_installer.hpp"

namespace frostmarch {
namespace {

Result<CommandReply> install_patches(const CommandContext& context, const CommandArgs&) {
  auto game_folder = locate_game_folder(context.platform);
  if (!game_folder) return std::move(game_folder).take_error();
  LauncherConfig config = load_launcher_config(context.platform);
  (void)follow_launcher_preferences(context.platform);

  // Two runs writing the same files would corrupt them, so only one runs at a time.
  auto slot = context.workers.reserve(JobKind::Patches, kGameBeingUpdated, *game_folder);
  if (!slot) return std::move(slot).take_error();
  // The job owns its configuration and folder, because this handler returns while the worker may
  // still be using them.
  return CommandReply::then_start(std::move(slot).value(), [config = std::move(config), folder = std::move(game_folder).value()](
                                                               const JobContext& worker) {
    return job_outcome(run_patch_installation(config, folder, worker.events, worker.stopping));
  });
}

}  // namespace

std::vector<CommandSpec> patch_commands() {
  return {{names::command::kInstallPatches, {}, install_patches, names::event::kPatchInstallDone}};
}

}  // namespace frostmarch
