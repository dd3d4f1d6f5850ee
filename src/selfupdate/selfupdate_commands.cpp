/*
 * Registers two commands: one reports whether a newer launcher is announced, the other installs it
 * and asks for the program to exit. The check changes nothing and adds a note when the last swap
 * failed. The update finds the game folder, reserves the update's slot for it, runs the
 * replacement while passing progress on as events, and replies with the exit status.
 */
#include "selfupdate/selfupdate_commands.hpp"

#include "commands/event_sink.hpp"
#include "commands/names.hpp"
#include "config/game_folder.hpp"
#include "config/launcher_config.hpp"
#include "selfupdate/launcher_replacement.hpp"
#include "selfupdate/release_check.hpp"
#include "selfupdate/release_identity.hpp"

namespace frostmarch {

std::vector<CommandSpec> selfupdate_commands(RestartArguments restart_arguments) {
  return {
      {names::command::kCheckLauncherUpdate, {},
       [](const CommandContext& context, const CommandArgs&) -> Result<nlohmann::json> {
         auto report = check_launcher_update(load_launcher_config(context.platform));
         if (!report) return report;
         nlohmann::json value = std::move(report).value();
         // The key is present only after a failed swap, so a reader must take its absence as
         // false.
         if (swap_failed_before(context.platform)) value["previous_update_failed"] = true;
         return value;
       }},
      {names::command::kPerformLauncherUpdate, {},
       [restart_arguments = std::move(restart_arguments)](const CommandContext& context,
                                                          const CommandArgs&) -> Result<CommandReply> {
         // It runs to its end in this call (the reply says how it went), holding the update's slot.
         // It writes beside the launcher, in the game folder: nothing else may write there meanwhile.
         auto game_folder = locate_game_folder(context.platform);
         if (!game_folder) return std::move(game_folder).take_error();
         // The reservation names the folder, so the folder is located first; slot is a local so
         // that it lasts until the replacement has returned.
         auto slot = context.workers.reserve(JobKind::LauncherUpdate, "The launcher is already being updated.", *game_folder);
         if (!slot) return std::move(slot).take_error();
         const auto events = context.events;
         // The result of sending an event is dropped on purpose: a progress report that cannot be
         // delivered does not stop the update.
         const ProgressObserver observer = [events](std::uint64_t bytes, std::uint64_t total) {
           (void)emit_event(*events, names::event::kLauncherUpdateProgress,
                            {{"bytesDownloaded", bytes}, {"totalBytes", total}});
         };
         auto exit_status =
             perform_launcher_update(context.platform, this_build_release_identity().update_public_key, observer,
                                     restart_arguments);
         if (!exit_status) return std::move(exit_status).take_error();
         // Reached only on success; a failed update returns its error without asking for an exit.
         return CommandReply::then_exit(*exit_status);
       }},
  };
}

}  // namespace frostmarch
