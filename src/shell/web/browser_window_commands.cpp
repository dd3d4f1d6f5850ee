/*
 * Builds two quick commands for a page in a browser window: one reports the flag, the other
 * answers and then ends the launcher with status 0.
 */
#include "shell/web/browser_window_commands.hpp"

#include "commands/names.hpp"

namespace frostmarch {

std::vector<CommandSpec> browser_window_commands(BrowserWindow window) {
  // Captured by value, since the handler outlives this function's parameter.
  auto describe = [window](const CommandContext&, const CommandArgs&) -> Result<CommandReply> {
    return CommandReply(nlohmann::json{{"webview2_missing", window.webview2_missing}});
  };
  auto quit = [](const CommandContext&, const CommandArgs&) -> Result<CommandReply> {
    return CommandReply::then_exit(0);
  };
  return {
      {names::command::kGetBrowserWindow, {}, describe, {}, Speed::Quick},
      {names::command::kQuitLauncher, {}, quit, {}, Speed::Quick},
  };
}

}  // namespace frostmarch
