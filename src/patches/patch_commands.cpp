#include "patches/patch_commands.hpp"

#include <atomic>
#include <system_error>
#include <thread>

#include "commands/names.hpp"
#include "config/game_folder.hpp"
#include "config/launcher_config.hpp"
#include "patches/patch_installer.hpp"

namespace frostmarch {
namespace {

// Two runs writing the same files would corrupt them, so only one runs at a time.
std::atomic<bool> patch_run_active{false};

Result<nlohmann::json> install_patches(const CommandContext& context, const CommandArgs&) {
  auto game_folder = locate_game_folder(context.platform);
  if (!game_folder) return std::move(game_folder).take_error();
  LauncherConfig config = load_launcher_config(context.platform);

  if (patch_run_active.exchange(true)) return make_error("The game is already being updated.", ErrorKind::Busy);
  try {
    std::thread([config = std::move(config), folder = std::move(game_folder).value(), events = context.events] {
      const Status outcome = run_patch_installation(config, folder, *events);
      patch_run_active = false;  // before the final event, so that its listener may start the next run
      (void)emit_event(*events, names::event::kPatchInstallDone, done_payload(outcome));
    }).detach();
  } catch (const std::system_error& error) {
    patch_run_active = false;
    return make_error(error.what());
  }
  return nlohmann::json(nullptr);
}

}  // namespace

std::vector<CommandSpec> patch_commands() {
  return {{names::command::kInstallPatches, {}, install_patches, names::event::kPatchInstallDone}};
}

}  // namespace frostmarch
