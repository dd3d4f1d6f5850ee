#include "selfupdate/selfupdate_commands.hpp"

#include "build_config.hpp"
#include "commands/names.hpp"
#include "config/launcher_config.hpp"
#include "selfupdate/launcher_replacement.hpp"
#include "selfupdate/release_check.hpp"

namespace frostmarch {

std::vector<CommandSpec> selfupdate_commands() {
  return {
      {names::command::kCheckLauncherUpdate, {},
       [](const CommandContext& context, const CommandArgs&) {
         return check_launcher_update(load_launcher_config(context.platform));
       }},
      {names::command::kPerformLauncherUpdate, {},
       [](const CommandContext& context, const CommandArgs&) -> Result<nlohmann::json> {
         auto failed = perform_launcher_update(context.platform, build::kUpdatePublicKey);
         return std::move(failed).take_error();  // success ends the process before it gets here
       }},
  };
}

}  // namespace frostmarch
